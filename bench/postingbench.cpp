/*
 * Runs the posting code on a folder and gathers its figures in a RunResult. The store is opened
 * before the clock starts and the log is kept in memory, so the time covers the PostFolder call
 * but neither the opening nor a log file.
 */
#include "postingbench.h"

#include <chrono>

#include "posting/runlog.h"
#include "store/databaselocation.h"
#include "store/storefactory.h"

namespace Bench {
namespace {

// Joins the entries as lines ended with CR LF, so that building the log's text is still part of
// the timed work.
class LogText final : public Posting::RunLogSink {
public:
    void append(const Posting::RunLogEntry& entry) override {
        text += entry.line();
        text += QLatin1String("\r\n");
        ++lines;
    }

    QString text;
    qint64 lines = 0;
};

}  // namespace

bool MakeDatabase(const QString& programFolder, QString* error) {
    return Store::CreateCustomerDatabase(Store::DefaultDatabasePath(programFolder), error);
}

RunResult TimePostingRun(const QString& dataFolder, const QString& programFolder,
                         const QString& location, const Posting::PostOptions& options) {
    RunResult result;
    const auto store = Store::OpenCustomerStore(
        location.isEmpty() ? Store::DefaultDatabasePath(programFolder) : location);
    result.opened = store->openStatus().ok();
    LogText log;
    const auto start = std::chrono::steady_clock::now();
    const Posting::RunSummary summary =
        Posting::PostFolder(dataFolder, *store, programFolder, log, options);
    result.nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
    result.newCustomers = summary.newCustomers();
    result.failures = summary.failures;
    result.logLines = log.lines;
    // QString holds UTF-16, so this is the size in memory: 100 units make 200 bytes.
    result.logTextBytes = log.text.size() * qint64(sizeof(QChar));
    return result;
}

}  // namespace Bench
