// postsw: the windowed program. The customer database is wherever the settings say, by default
// tavik.mdb beside the program or, when the program's folder is shared, in the user's own.
#include <QApplication>

#include "store/databaselocation.h"
#include "store/storefactory.h"
#include "ui/frmpostsw.h"
#include "ui/windowsettings.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString location = Store::DatabaseLocation(programFolder);
    UseWindowSettings();
    frmPostSW window(
        Store::MakeWorkFolder(programFolder),
        [location] { return Store::OpenCustomerStore(location); },
        [location] { return Store::OpenCustomerQuery(location); });
    window.show();
    return app.exec();
}
