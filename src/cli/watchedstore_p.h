// The customer database of a watch: kept open between the batches of arrivals, opened again
// when it was not open or does not answer (a server that went away), and said once on stderr
// while it cannot be reached.
#pragma once

#include <QString>

#include <memory>

#include "cli/commandparser_p.h"
#include "cli/runconsole_p.h"
#include "customer/customerstore.h"
#include "posting/noticesource.h"
#include "posting/postingrun.h"

namespace Cli {

class WatchedStore {
public:
    WatchedStore(const Invocation& invocation, QString location, RunConsole& console);

    /// Whether the database answers now; the first time it does not, says so.
    bool answers();
    /// Whether it still answers after a batch: a batch may fail because it went away.
    bool stillAnswers() { return store_->rowCount().has_value(); }
    /// Posts `source` as a batch of arrivals, with its own summary and counts.
    void post(Posting::NoticeSource& source);
    /// Everything posted since the watch began, with the rows in the table now.
    Posting::RunSummary total();

private:
    const Invocation& invocation_;
    QString location_;
    RunConsole& console_;
    std::unique_ptr<Customer::CustomerStore> store_;
    QString lastProblem_;
    Posting::RunSummary total_;
};

}  // namespace Cli
