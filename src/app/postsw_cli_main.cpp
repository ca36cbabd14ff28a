// postsw-cli: posts a folder of notices from the command line, tells what a run would do,
// exports the customers, makes an empty database, or copies the customers between databases.
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

#include "cli/cliapp.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return Cli::RunCommandLine(app.arguments(), QCoreApplication::applicationDirPath(), {out, err});
}
