// postsw: the windowed program. Its work file lives in the program's own folder; the customer
// database is wherever the settings say, tavik.mdb beside the program by default.
#include <QApplication>

#include "store/databaselocation.h"
#include "store/storefactory.h"
#include "ui/frmpostsw.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString location = Store::DatabaseLocation(programFolder);
    frmPostSW window(programFolder, [location] { return Store::OpenCustomerStore(location); });
    window.show();
    return app.exec();
}
