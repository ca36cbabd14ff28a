// postsw: the windowed program. Its database and work file live in the program's own folder.
#include <QApplication>

#include "ui/frmpostsw.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    frmPostSW window(QCoreApplication::applicationDirPath());
    window.show();
    return app.exec();
}
