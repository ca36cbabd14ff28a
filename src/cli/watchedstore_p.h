// The customer database of a watch: kept open between the batches of arrivals, opened again
// when it was not open or does not answer (a server that went away), and said once on stderr
// while it cannot be reached, and once when it answers again.
#pragma once

#include <QString>
#include <QStringList>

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

    /// Whether the database answers now; says so the first time it does not.
    bool answers();
    /// Posts `source` as a batch of arrivals, with its own summary and counts. The notices that
    /// failed because the database did not answer are kept out of the log and the counts: their
    /// file names come back, to be posted once it answers.
    QStringList post(Posting::NoticeSource& source);
    /// Everything posted since the watch began, with the rows in the table now, or why they
    /// could not be counted.
    Posting::RunSummary total();

private:
    // Once for each new problem, until a batch is posted without one.
    void say(const QString& problem);

    const Invocation& invocation_;
    QString location_;
    RunConsole& console_;
    std::unique_ptr<Customer::CustomerStore> store_;
    QString lastProblem_;
    Posting::RunSummary total_;
};

}  // namespace Cli
