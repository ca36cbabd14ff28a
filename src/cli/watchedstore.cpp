#include "cli/watchedstore_p.h"

#include "store/databaselocation.h"
#include "store/storefactory.h"

namespace Cli {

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
    } else if (!store_->rowCount()) {
        problem = QStringLiteral("the database does not answer");
    }
    if (!problem.isEmpty() && problem != lastProblem_) {
        invocation_.console.report(problem +
                                   QStringLiteral("; the notices wait until it can be reached"));
    } else if (problem.isEmpty() && !lastProblem_.isEmpty()) {
        // So that whoever reads the log can tell that the outage ended.
        invocation_.console.report(
            QStringLiteral("the database answers again; the notices that waited are posted"));
    }
    lastProblem_ = problem;
    return problem.isEmpty();
}

void WatchedStore::post(Posting::NoticeSource& source) {
    const Posting::RunSummary summary =
        Posting::PostNotices(source, *store_, Store::MakeWorkFolder(invocation_.programFolder),
                             console_, {false, &console_});
    console_.finish(summary);
    total_.add(summary);
}

Posting::RunSummary WatchedStore::total() {
    total_.countAfter = store_->rowCount().value_or(total_.countAfter);
    return total_;
}

}  // namespace Cli
