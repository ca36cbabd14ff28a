// postsw-cli watch: posts a folder, then each notice that arrives in it, until a signal ends it.
#include <QEventLoop>
#include <QTimer>

#include <memory>

#include "cli/commands_p.h"
#include "cli/folderwatch_p.h"
#include "cli/mailboxwatch_p.h"
#include "cli/postingarguments_p.h"
#include "cli/postingsource_p.h"
#include "cli/runconsole_p.h"
#include "cli/watchedstore_p.h"
#include "posting/foldersource.h"
#include "posting/postingrun.h"

namespace Cli {
namespace {

// A signal handler can only leave a mark; the watch looks for it this often.
constexpr int kSignalCheckMs = 100;

// A batch of arrivals. It keeps the names of the files that got no row for what they hold:
// failures, and files without the notice header, such as one made empty and written later. The
// watch tries them again once they change.
class Arrivals final : public Posting::FolderSource {
public:
    using FolderSource::FolderSource;

    void settled(qsizetype first, std::span<const Posting::RunLogEntry> entries) override {
        using Outcome = Posting::RunLogEntry::Outcome;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].outcome == Outcome::Failed ||
                entries[i].outcome == Outcome::NotANotice) {
                unposted_ << names().name(first + qsizetype(i));
            }
        }
    }

    const QStringList& unposted() const { return unposted_; }

private:
    QStringList unposted_;
};

// Posts each batch of arrivals into the watched store. A file whose batch found the database
// away waits for it to answer; one that got no row for what it holds, for its next change.
class ArrivalPoster {
public:
    ArrivalPoster(QString folder, WatchedStore& store, FolderWatch& watch)
        : folder_(std::move(folder)), store_(store), watch_(watch) {}

    void post(const Posting::NoticeList& names) {
        if (!store_.answers()) {
            QStringList waiting;
            for (qsizetype i = 0; i < names.size(); ++i) {
                waiting << names.name(i);
            }
            watch_.retryLater(waiting);
            return;
        }
        Arrivals arrivals(folder_, names);
        const QStringList waiting = store_.post(arrivals);
        watch_.watchForChange(arrivals.unposted());
        if (!waiting.isEmpty()) {
            watch_.retryLater(waiting);
        }
    }

private:
    QString folder_;
    WatchedStore& store_;
    FolderWatch& watch_;
};

std::optional<int> PositiveNumber(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

int RunWatch(const Invocation& invocation) {
    CommandParser parser(invocation,
                         QStringLiteral("Posts every notice of SOURCE as post does, then each "
                                        "notice that arrives there (a notice file that arrives "
                                        "in a folder or changes, a message that arrives in a "
                                        "mailbox), until SIGINT or SIGTERM ends it."),
                         CommandParser::Database::Used);
    const QCommandLineOption settle(
        QStringLiteral("settle"),
        QStringLiteral("Posts a file once it has not changed for MS milliseconds (1000)."),
        QStringLiteral("MS"), QStringLiteral("1000"));
    const QCommandLineOption rescan(
        QStringLiteral("rescan"),
        QStringLiteral("Looks through the whole folder every S seconds (60), for the changes "
                       "that no notification tells of."),
        QStringLiteral("S"), QStringLiteral("60"));
    parser.addOption(settle);
    parser.addOption(rescan);
    const PostingArguments arguments(PostingArguments::Sources::FoldersAndMailboxes);
    arguments.addTo(parser);
    if (const auto done = parser.parse()) {
        return *done;
    }
    const std::optional<int> settleMs = PositiveNumber(parser.value(settle));
    const std::optional<int> rescanSeconds = PositiveNumber(parser.value(rescan));
    if (!settleMs || !rescanSeconds) {
        return parser.usageError(
            QStringLiteral("--%1 needs a whole number above 0")
                .arg(settleMs ? QStringLiteral("rescan") : QStringLiteral("settle")));
    }
    const std::optional<PostingChoices> chosen = arguments.read(parser, invocation.console);
    if (!chosen) {
        return kExitNothingDone;
    }

    const SignalStop stop;
    const std::unique_ptr<RunOutput> output =
        MakeRunOutput(invocation.console, chosen->json, false);
    RunConsole console(invocation.console, *output, chosen->show, stop, NounsOf(chosen->kind));
    WatchedStore store(invocation, parser.databaseLocation(), console);
    // A watch whose lines cannot be written would post on unseen, so it ends as on a signal.
    const auto ended = [&] { return stop.requested() || invocation.console.outputFailed(); };
    if (chosen->kind != SourceKind::Folder) {
        if (!WatchMailbox(invocation, *chosen, parser.databaseLocation(), *rescanSeconds, store,
                          ended)) {
            return kExitNothingDone;
        }
        console.finish(store.total());
        return stop.requested() ? stop.exitStatus() : kExitSomeFailed;
    }
    FolderWatch watch(chosen->source, *settleMs, *rescanSeconds);
    ArrivalPoster poster(chosen->source, store, watch);
    QObject::connect(&watch, &FolderWatch::settled, &watch,
                     [&](const Posting::NoticeList& names) { poster.post(names); });
    QObject::connect(&watch, &FolderWatch::said, &watch,
                     [&](const QString& message) { invocation.console.report(message); });
    poster.post(watch.start());

    QEventLoop loop;
    QTimer signalCheck;
    QObject::connect(&signalCheck, &QTimer::timeout, &loop, [&] {
        if (ended()) {
            loop.quit();
        }
    });
    signalCheck.start(kSignalCheckMs);
    if (!ended()) {
        loop.exec();
    }
    console.finish(store.total());
    return stop.requested() ? stop.exitStatus() : kExitSomeFailed;
}

}  // namespace Cli
