// postsw-cli post: a posting run over a folder, or a dry run that tells what one would do.
#include <memory>

#include "cli/commands_p.h"
#include "cli/postingarguments_p.h"
#include "cli/postingsource_p.h"
#include "cli/runconsole_p.h"
#include "posting/postingrun.h"
#include "store/databaselocation.h"
#include "store/storefactory.h"

namespace Cli {

int RunPost(const Invocation& invocation) {
    CommandParser parser(invocation,
                         QStringLiteral("Posts every notice of SOURCE into the customer "
                                        "database: the files of a folder matching *.plx in any "
                                        "case, in name order; the messages of a Maildir by file "
                                        "name, of an mbox as they stand, of an IMAP mailbox by "
                                        "UID, each read once."),
                         CommandParser::Database::Used);
    const QCommandLineOption dryRun(
        QStringLiteral("dry-run"),
        QStringLiteral("Reads and checks every notice against the database and prints what a "
                       "run would print, but saves nothing."));
    parser.addOption(dryRun);
    const PostingArguments arguments(PostingArguments::Sources::FoldersAndMailboxes);
    arguments.addTo(parser);
    if (const auto done = parser.parse()) {
        return *done;
    }
    const std::optional<PostingChoices> chosen = arguments.read(parser, invocation.console);
    if (!chosen) {
        return kExitNothingDone;
    }
    PostingSource source(*chosen, parser.isSet(dryRun), invocation, parser.databaseLocation());
    if (!source.isOpen()) {
        return kExitNothingDone;
    }
    const auto store = Store::OpenCustomerStore(parser.databaseLocation());
    const Customer::StoreStatus opened = store->openStatus();
    if (!opened.ok()) {
        invocation.console.report(opened.describe());
    }
    const SignalStop stop;
    const std::unique_ptr<RunOutput> output =
        MakeRunOutput(invocation.console, chosen->json, parser.isSet(dryRun));
    RunConsole console(invocation.console, *output, chosen->show, stop, source.nouns());
    const Posting::RunSummary summary = Posting::PostNotices(
        source.notices(), *store, Store::MakeWorkFolder(invocation.programFolder), console,
        {parser.isSet(dryRun), &console});
    // A move asked for and not made is a failure as a notice's is, though every row is saved.
    const bool mailboxDone = source.finish();
    console.finish(summary);
    if (stop.requested()) {
        return stop.exitStatus();
    }
    // A stop that no signal asked for is a source that was lost part way.
    const bool counted = summary.countAfter.has_value();
    return summary.failures > 0 || !counted || invocation.console.outputFailed() ||
                   summary.stopped || !mailboxDone
               ? kExitSomeFailed
               : kExitOk;
}

}  // namespace Cli
