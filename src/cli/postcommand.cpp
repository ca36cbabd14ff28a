// postsw-cli post: a posting run over a folder, or a dry run that tells what one would do.
#include <QFileInfo>

#include <memory>

#include "cli/commands.h"
#include "cli/runconsole.h"
#include "posting/postingrun.h"
#include "store/storefactory.h"

namespace Cli {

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
    const ProgressOptions progressOptions;
    progressOptions.addTo(parser);
    parser.addArgument(QStringLiteral("FOLDER"), QStringLiteral("The folder of notices."));
    if (const auto done = parser.parse()) {
        return *done;
    }
    const std::optional<ProgressLine::Show> show = progressOptions.read(parser);
    if (!show) {
        return kExitUsage;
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
    const SignalStop stop;
    const std::unique_ptr<RunOutput> output =
        MakeRunOutput(invocation.console, parser.isSet(json), parser.isSet(dryRun));
    RunConsole console(invocation.console, *output, *show, stop);
    const Posting::RunSummary summary = Posting::PostFolder(
        folder, *store, invocation.programFolder, console, {parser.isSet(dryRun), &console});
    console.finish(summary);
    if (stop.requested()) {
        return stop.exitStatus();
    }
    return summary.failures > 0 ? kExitSomeFailed : kExitOk;
}

}  // namespace Cli
