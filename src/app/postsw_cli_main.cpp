// postsw-cli: posts a folder of notices from the command line, makes an empty database, or
// copies the customers from one database into another.
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

#include "posting/customercopy.h"
#include "posting/postingrun.h"
#include "store/databaselocation.h"
#include "store/storefactory.h"
#include "textutil/controlchars.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitSomeFailed = 1;
constexpr int kExitUsage = 2;

// Writes each log line to stdout and the reason of each failure to stderr, escaped: a notice's
// name may hold line ends or terminal escapes.
class ConsoleLog final : public Posting::RunLogSink {
public:
    ConsoleLog(QTextStream& out, QTextStream& err) : out_(out), err_(err) {}

    void append(const Posting::RunLogEntry& entry) override {
        out_ << TextUtil::EscapeControlChars(entry.line()) << '\n';
        if (entry.outcome == Posting::RunLogEntry::Outcome::Failed) {
            err_ << TextUtil::EscapeControlChars(entry.path + QStringLiteral(": ") + entry.reason)
                 << Qt::endl;
        }
    }

private:
    QTextStream& out_;
    QTextStream& err_;
};

// A message of the program's own; paths and reasons in it may hold any character.
void Report(QTextStream& err, const QString& message) {
    err << "postsw-cli: " << TextUtil::EscapeControlChars(message) << Qt::endl;
}

int Usage(QTextStream& err) {
    err << "usage: postsw-cli [--database LOCATION] post FOLDER\n"
           "                                     post every notice of FOLDER\n"
           "       postsw-cli makedb LOCATION     make an empty customer database\n"
           "       postsw-cli copy FROM TO        copy every customer from one database into "
           "another\n"
           "LOCATION is a file path or a postgresql:// URI; without --database, POSTSW_DATABASE,\n"
           "then the key database of postsw.ini beside the program, then tavik.mdb beside it.\n";
    return kExitUsage;
}

int Post(const QString& folder, const QString& location, QTextStream& out, QTextStream& err) {
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir() || !folderInfo.isReadable()) {
        Report(err, QStringLiteral("cannot list the folder ") + folder);
        return kExitUsage;
    }
    const auto store = Store::OpenCustomerStore(location);
    const Posting::StoreStatus opened = store->openStatus();
    if (!opened.ok()) {
        Report(err, opened.describe());
    }
    ConsoleLog log(out, err);
    const Posting::RunSummary summary =
        Posting::PostFolder(folder, *store, QCoreApplication::applicationDirPath(), log);
    out << summary.text() << Qt::endl;
    return summary.failures > 0 ? kExitSomeFailed : kExitOk;
}

int MakeDatabase(const QString& location, QTextStream& err) {
    QString error;
    if (!Store::CreateCustomerDatabase(location, &error)) {
        Report(err, error);
        return kExitUsage;
    }
    return kExitOk;
}

int Copy(const QString& fromLocation, const QString& toLocation, QTextStream& out,
         QTextStream& err) {
    const auto from = Store::OpenCustomerStore(fromLocation);
    const auto to = Store::OpenCustomerStore(toLocation);
    bool opened = true;
    for (const auto* store : {from.get(), to.get()}) {
        const Posting::StoreStatus status = store->openStatus();
        if (!status.ok()) {
            Report(err, status.describe());
            opened = false;
        }
    }
    if (!opened) {
        return kExitUsage;
    }
    const Posting::CopySummary summary = Posting::CopyCustomers(*from, *to);
    if (summary.refused > 0) {
        Report(err, QStringLiteral("%1 customers were not copied; the first: %2")
                        .arg(summary.refused)
                        .arg(summary.firstRefusal));
    }
    if (!summary.status.ok()) {
        Report(err, QStringLiteral("the copy stopped: ") + summary.status.describe());
    }
    out << summary.text() << Qt::endl;
    return summary.status.ok() && summary.refused == 0 ? kExitOk : kExitSomeFailed;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // --database may stand before or after the subcommand.
    QString databaseOption;
    QStringList args;
    const QStringList all = app.arguments().mid(1);
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i] == QLatin1String("--database")) {
            if (++i == all.size() || all[i].isEmpty()) {
                err << "postsw-cli: --database needs a location\n";
                return Usage(err);
            }
            databaseOption = all[i];
        } else if (all[i].startsWith(QLatin1String("--database="))) {
            databaseOption = all[i].mid(11);
        } else {
            args << all[i];
        }
    }
    const QString location =
        Store::DatabaseLocation(QCoreApplication::applicationDirPath(), databaseOption);
    if (args.size() == 2 && args[0] == QLatin1String("post")) {
        return Post(args[1], location, out, err);
    }
    if (args.size() == 2 && args[0] == QLatin1String("makedb")) {
        return MakeDatabase(args[1], err);
    }
    if (args.size() == 3 && args[0] == QLatin1String("copy")) {
        return Copy(args[1], args[2], out, err);
    }
    return Usage(err);
}
