// postsw-cli watch: posts a folder, then each notice that arrives in it, until a signal ends it.
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <memory>

#include "cli/commands_p.h"
#include "cli/folderwatch_p.h"
#include "cli/postingarguments_p.h"
#include "cli/runconsole_p.h"
#include "posting/foldersource.h"
#include "posting/postingrun.h"
#include "store/databaselocation.h"
#include "store/storefactory.h"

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

    void settled(qsizetype first,
                 std::span<const Posting::RunLogEntry::Outcome> outcomes) override {
        using Outcome = Posting::RunLogEntry::Outcome;
        for (size_t i = 0; i < outcomes.size(); ++i) {
            if (outcomes[i] == Outcome::Failed || outcomes[i] == Outcome::NotANotice) {
                unposted_ << names().name(first + qsizetype(i));
            }
        }
    }

    const QStringList& unposted() const { return unposted_; }

private:
    QStringList unposted_;
};

// Keeps out of the run log the notices that failed because the database did not answer (busy,
// or away): they are not at fault, and wait to be posted once it answers.
class WaitingNotices final : public Posting::RunLogSink {
public:
    explicit WaitingNotices(RunLogSink& log) : log_(log) {}

    void append(const Posting::RunLogEntry& entry) override {
        if (entry.databaseFault == Customer::StoreError::None) {
            log_.append(entry);
            return;
        }
        names_ << QFileInfo(entry.name).fileName();
        if (reason_.isEmpty()) {
            reason_ = entry.reason;
        }
    }
    void passOver(const Posting::RunLogEntry& entry) override { log_.passOver(entry); }
    void batchEnded() override { log_.batchEnded(); }

    const QStringList& names() const { return names_; }
    /// The database's reason, as the first of them met it.
    const QString& reason() const { return reason_; }

private:
    RunLogSink& log_;
    QStringList names_;
    QString reason_;
};

// Posts each batch of arrivals into a store that stays open between them, and opens it again
// when it was not open or does not answer, as a server that went away.
class ArrivalPoster {
public:
    ArrivalPoster(const Invocation& invocation, QString folder, QString location,
                  RunConsole& console, FolderWatch& watch)
        : invocation_(invocation),
          folder_(std::move(folder)),
          location_(std::move(location)),
          console_(console),
          watch_(watch),
          store_(Store::OpenCustomerStore(location_)) {}

    void post(const Posting::NoticeList& names) {
        if (!answers()) {
            QStringList waiting;
            for (qsizetype i = 0; i < names.size(); ++i) {
                waiting << names.name(i);
            }
            watch_.retryLater(waiting);
            return;
        }
        Arrivals arrivals(folder_, names);
        WaitingNotices log(console_);
        Posting::RunSummary summary = Posting::PostNotices(
            arrivals, *store_, Store::MakeWorkFolder(invocation_.programFolder), log,
            {false, &console_});
        // The notices that wait are not this batch's: they come again once the database answers.
        const qsizetype waiting = log.names().size();
        summary.listed -= waiting;
        summary.failures -= waiting;
        if (summary.listed > 0 || waiting == 0) {
            console_.finish(summary);
            total_.add(summary);
        }
        watch_.watchForChange(arrivals.unposted());
        if (waiting > 0) {
            say(log.reason());
            watch_.retryLater(log.names());
        } else if (!lastProblem_.isEmpty()) {
            // So that whoever reads the log can tell that the outage ended.
            invocation_.console.report(
                QStringLiteral("the database answers again; the notices that waited are posted"));
            lastProblem_.clear();
        }
    }

    /// Everything posted since the watch began, with the rows in the table now.
    Posting::RunSummary total() {
        if (const Customer::StoreResult<qint64> count = store_->rowCount()) {
            total_.countAfter = *count;
        }
        return total_;
    }

private:
    bool answers() {
        if (!store_->openStatus().ok()) {
            store_ = Store::OpenCustomerStore(location_);
        }
        const Customer::StoreStatus opened = store_->openStatus();
        QString problem;
        if (!opened.ok()) {
            problem = opened.describe();
        } else if (!store_->ping().ok()) {
            problem = QStringLiteral("the database does not answer");
        }
        if (problem.isEmpty()) {
            return true;
        }
        say(problem);
        return false;
    }

    // Once for each new problem, until a batch is posted without one.
    void say(const QString& problem) {
        if (problem != lastProblem_) {
            invocation_.console.report(
                problem + QStringLiteral("; the notices wait until it can be reached"));
            lastProblem_ = problem;
        }
    }

    const Invocation& invocation_;
    QString folder_;
    QString location_;
    RunConsole& console_;
    FolderWatch& watch_;
    std::unique_ptr<Customer::CustomerStore> store_;
    QString lastProblem_;
    Posting::RunSummary total_;
};

std::optional<int> PositiveNumber(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

int RunWatch(const Invocation& invocation) {
    CommandParser parser(invocation,
                         QStringLiteral("Posts every notice of FOLDER as post does, then each "
                                        "notice file that arrives in FOLDER or changes, until "
                                        "SIGINT or SIGTERM ends it."),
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
    const PostingArguments arguments;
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
    RunConsole console(invocation.console, *output, chosen->show, stop);
    FolderWatch watch(chosen->folder, *settleMs, *rescanSeconds);
    ArrivalPoster poster(invocation, chosen->folder, parser.databaseLocation(), console, watch);
    QObject::connect(&watch, &FolderWatch::settled, &watch,
                     [&](const Posting::NoticeList& names) { poster.post(names); });
    QObject::connect(&watch, &FolderWatch::said, &watch,
                     [&](const QString& message) { invocation.console.report(message); });
    poster.post(watch.start());

    QEventLoop loop;
    QTimer signalCheck;
    // A watch whose lines cannot be written would post on unseen, so it ends as on a signal.
    const auto ended = [&] { return stop.requested() || invocation.console.outputFailed(); };
    QObject::connect(&signalCheck, &QTimer::timeout, &loop, [&] {
        if (ended()) {
            loop.quit();
        }
    });
    signalCheck.start(kSignalCheckMs);
    if (!ended()) {
        loop.exec();
    }
    console.finish(poster.total());
    return stop.requested() ? stop.exitStatus() : kExitSomeFailed;
}

}  // namespace Cli
