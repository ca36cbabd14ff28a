#include "cli/watchedstore_p.h"

#include <QFileInfo>

#include "store/databaselocation.h"
#include "store/storefactory.h"

namespace Cli {
namespace {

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

}  // namespace

WatchedStore::WatchedStore(const Invocation& invocation, QString location, RunConsole& console)
    : invocation_(invocation),
      location_(std::move(location)),
      console_(console),
      store_(Store::OpenCustomerStore(location_)) {}

bool WatchedStore::answers() {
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

QStringList WatchedStore::post(Posting::NoticeSource& source) {
    WaitingNotices log(console_);
    Posting::RunSummary summary = Posting::PostNotices(
        source, *store_, Store::MakeWorkFolder(invocation_.programFolder), log, {false, &console_});
    // The notices that wait are not this batch's: they come again once the database answers.
    const qsizetype waiting = log.names().size();
    summary.listed -= waiting;
    summary.failures -= waiting;
    // Nor are those of a source lost part way (a mailbox's connection): the next look, once
    // the server answers, takes them again, and the watch goes on.
    if (summary.stopped && !console_.stopRequested()) {
        summary.listed = summary.saved + summary.duplicates + summary.failures + summary.notNotices;
        summary.stopped = false;
    }
    if (summary.listed > 0 || waiting == 0) {
        console_.finish(summary);
        total_.add(summary);
    }
    if (waiting > 0) {
        say(log.reason());
    } else if (!lastProblem_.isEmpty()) {
        // So that whoever reads the log can tell that the outage ended.
        invocation_.console.report(
            QStringLiteral("the database answers again; the notices that waited are posted"));
        lastProblem_.clear();
    }
    return log.names();
}

Posting::RunSummary WatchedStore::total() {
    // A count that fails now is told as a post tells it: the last batch's count is no total of
    // the table as the watch ends.
    total_.countAfter = store_->rowCount();
    return total_;
}

void WatchedStore::say(const QString& problem) {
    if (problem != lastProblem_) {
        invocation_.console.report(problem +
                                   QStringLiteral("; the notices wait until it can be reached"));
        lastProblem_ = problem;
    }
}

}  // namespace Cli
