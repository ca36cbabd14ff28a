// postsw-bench-run: one posting run or one export in a process of its own, which then prints its
// peak resident set in bytes. The bench starts it for its memory figures; it links the posting
// code and the command line only, as postsw-cli does, so that its figure is a command-line run's.
//
//   postsw-bench-run PROGRAM_FOLDER                 opens the store, posts nothing
//   postsw-bench-run PROGRAM_FOLDER FOLDER NEW      posts FOLDER, expecting NEW new customers
//   postsw-bench-run PROGRAM_FOLDER --export FORMAT FILE ROWS
//                                                   exports ROWS customers into FILE
//   postsw-bench-run PROGRAM_FOLDER --source KIND LOCATION NEW [CA_FILE]
//                                                   posts a folder, Maildir, mbox or IMAP
//                                                   mailbox (its password the first line of
//                                                   standard input), expecting NEW new
//                                                   customers, and prints the run's nanoseconds
//                                                   on a line before the peak
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#include "exportbench.h"
#include "peakmemory.h"
#include "posting/postingrun.h"
#include "postingbench.h"
#include "sourcerun.h"
#include "store/databaselocation.h"
#include "store/storefactory.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool done = false;
    if (args.size() == 2) {
        done = Store::OpenCustomerStore(Store::DefaultDatabasePath(args[1]))->openStatus().ok();
    } else if (args.size() == 4) {
        const Bench::RunResult run = Bench::TimePostingRun(args[2], args[1]);
        done = run.opened && run.newCustomers == args[3].toLongLong() && run.failures == 0;
    } else if (args.size() == 6 && args[2] == QLatin1String("--export")) {
        done = Bench::TimeExport(args[1], args[3], args[4], args[5].toLongLong()).written;
    } else if ((args.size() == 6 || args.size() == 7) && args[2] == QLatin1String("--source")) {
        QFile input;
        input.open(stdin, QIODevice::ReadOnly);
        QByteArray password = input.readLine();
        if (password.endsWith('\n')) {
            password.chop(1);
        }
        const Bench::SourceToRun source{args[3], args[4], args.value(6),
                                        QString::fromUtf8(password)};
        const Bench::SourceRunResult run = Bench::TimeSourceRun(source, args[1]);
        if (!run.failure.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(run.failure));
        }
        done = run.done && run.saved == args[5].toLongLong() && run.failures == 0;
        std::printf("%lld\n", static_cast<long long>(run.nanoseconds));
    } else {
        std::fputs(
            "usage: postsw-bench-run PROGRAM_FOLDER [FOLDER NEW | --export FORMAT FILE ROWS | "
            "--source KIND LOCATION NEW [CA_FILE]]\n",
            stderr);
        return 2;
    }
    std::printf("%lld\n", static_cast<long long>(Bench::OwnPeakBytes()));
    return done ? 0 : 1;
}
