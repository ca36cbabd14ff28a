// postsw-cli: posts a folder of notices from the command line, or makes an empty database.
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

#include "posting/postingrun.h"
#include "posting/sqlitecustomerstore.h"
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

int Usage(QTextStream& err) {
    err << "usage: postsw-cli post FOLDER     post every notice of FOLDER into tavik.mdb\n"
           "       postsw-cli makedb PATH     make an empty customer database at PATH\n";
    return kExitUsage;
}

int Post(const QString& folder, QTextStream& out, QTextStream& err) {
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir() || !folderInfo.isReadable()) {
        err << "postsw-cli: cannot list the folder " << TextUtil::EscapeControlChars(folder)
            << Qt::endl;
        return kExitUsage;
    }
    const QString programFolder = QCoreApplication::applicationDirPath();
    QString storeError;
    const auto store =
        Posting::OpenCustomerStore(Posting::CustomerDatabasePath(programFolder), &storeError);
    if (!store) {
        err << "postsw-cli: " << TextUtil::EscapeControlChars(storeError) << Qt::endl;
    }
    ConsoleLog log(out, err);
    const Posting::RunSummary summary =
        Posting::PostFolder(folder, store.get(), programFolder, log);
    out << summary.text() << Qt::endl;
    return summary.failures > 0 ? kExitSomeFailed : kExitOk;
}

int MakeDatabase(const QString& path, QTextStream& err) {
    QString error;
    if (!Posting::CreateCustomerDatabase(path, &error)) {
        err << "postsw-cli: " << error << Qt::endl;
        return kExitUsage;
    }
    return kExitOk;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        return Usage(err);
    }
    if (args[1] == QLatin1String("post")) {
        return Post(args[2], out, err);
    }
    if (args[1] == QLatin1String("makedb")) {
        return MakeDatabase(args[2], err);
    }
    return Usage(err);
}
