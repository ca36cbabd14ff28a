// postsw-cli: posts a folder of notices from the command line, tells what a run would do,
// exports the customers, makes an empty database, or copies the customers between databases.
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include "cli/cliapp.h"

namespace {

#ifdef Q_OS_UNIX
// Started with stdin, stdout or stderr closed (`>&-`), the program's next open would take that
// number, and the lines meant for stdout would go into the work file or an export. A
// descriptor that is open for reading only takes the place, so that a write there fails and is
// reported as any other.
void HoldClosedStandardDescriptors() {
    // An open takes the lowest free number, and the ones below are open by then.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1) {
            ::open("/dev/null", O_RDONLY);
        }
    }
}
#endif

}  // namespace

int main(int argc, char* argv[]) {
#ifdef Q_OS_UNIX
    HoldClosedStandardDescriptors();
#endif
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return Cli::RunCommandLine(app.arguments(), QCoreApplication::applicationDirPath(), {out, err});
}
