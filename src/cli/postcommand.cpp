// postsw-cli post: a posting run over a folder, or a dry run that tells what one would do.
#include <QFileInfo>

#include <memory>

#include "cli/commands.h"
#include "cli/jsonrunoutput.h"
#include "cli/textrunoutput.h"
#include "posting/postingrun.h"
#include "store/storefactory.h"

namespace Cli {
namespace {

// The last line of every run on stderr: every listed file by its outcome.
QString CountsLine(const Posting::RunSummary& summary) {
    return QStringLiteral("%1 files: %2 %3, %4 duplicate, %5 failed, %6 not a notice")
        .arg(summary.listed)
        .arg(summary.saved)
        .arg(summary.dryRun ? QLatin1String("would be saved") : QLatin1String("saved"))
        .arg(summary.duplicates)
        .arg(summary.failures)
        .arg(summary.notNotices);
}

}  // namespace

int RunPost(const Invocation& invocation) {
    CommandParser parser(invocation,
                         QStringLiteral("Posts every notice of FOLDER (files matching *.plx in "
                                        "any case, in name order) into the customer database."),
                         CommandParser::Database::Used);
    const QCommandLineOption dryRun(
        QStringLiteral("dry-run"),
        QStringLiteral("Reads and checks every notice against the database and prints what a "
                       "run would print, but saves nothing."));
    const QCommandLineOption json(
        QStringLiteral("json"),
        QStringLiteral("Prints JSON Lines instead of the text lines: one object per file, then "
                       "the summary."));
    parser.addOption(dryRun);
    parser.addOption(json);
    parser.addArgument(QStringLiteral("FOLDER"), QStringLiteral("The folder of notices."));
    if (const auto done = parser.parse()) {
        return *done;
    }
    const QString folder = parser.arguments().constFirst();
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir() || !folderInfo.isReadable()) {
        invocation.console.report(QStringLiteral("cannot list the folder ") + folder);
        return kExitUsage;
    }
    const auto store = Store::OpenCustomerStore(parser.databaseLocation());
    const Posting::StoreStatus opened = store->openStatus();
    if (!opened.ok()) {
        invocation.console.report(opened.describe());
    }
    const Posting::PostOptions options{parser.isSet(dryRun)};
    std::unique_ptr<RunOutput> output;
    if (parser.isSet(json)) {
        output = std::make_unique<JsonRunOutput>(invocation.console, options.dryRun);
    } else {
        output = std::make_unique<TextRunOutput>(invocation.console);
    }
    const Posting::RunSummary summary =
        Posting::PostFolder(folder, *store, invocation.programFolder, *output, options);
    output->finish(summary);
    invocation.console.err << CountsLine(summary) << Qt::endl;
    return summary.failures > 0 ? kExitSomeFailed : kExitOk;
}

}  // namespace Cli
