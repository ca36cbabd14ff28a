// One batch of a posting run: its log entries, held until the commit tells what became of them,
// and the batch rules that every engine's run keeps.
#pragma once

#include <QSet>

#include <vector>

#include "customer/customerkey.h"
#include "customer/customerstore.h"
#include "posting/noticesource.h"
#include "posting/postingrun.h"
#include "posting/runlog.h"

namespace Posting {

// Holds the log entries of the files since the last commit. A "Parsed" entry may only be
// shown once its row is in the database; if the commit fails, it becomes a failure, and if the
// commit finds its key taken after all, it becomes a duplicate. Every entry is released in the
// order it came, so that the log follows the listing.
class BatchLog final : public RunLogSink {
public:
    /// `source`, when given, hears after each release what became of the notices released.
    BatchLog(RunLogSink& log, RunSummary& summary, NoticeSource* source)
        : log_(log), summary_(summary), source_(source) {}

    void append(const RunLogEntry& entry) override { pending_.push_back(entry); }
    void passOver(const RunLogEntry& entry) override { pending_.push_back(entry); }

    /// Hands the held entries on as `commit` decides them, counts them, and ends the batch.
    void release(const Customer::BatchResult& commit);

private:
    /// False when an earlier batch of the dry run would have added `key`.
    bool addDryRunKey(const Customer::CustomerKey& key);
    void count(RunLogEntry::Outcome outcome);

    RunLogSink& log_;
    RunSummary& summary_;
    NoticeSource* const source_;
    qsizetype released_ = 0;  // the index of the first pending notice in the source
    std::vector<RunLogEntry> pending_;
    // The keys that the batches of a dry run would have added. Each trial commit is rolled
    // back, so the store cannot see them; a later notice with the same key would be a duplicate
    // in a run.
    QSet<Customer::CustomerKey> dryRunKeys_;
};

// Stands between the run and the store and keeps the batch rules for every engine: a batch that
// cannot begin fails each of its saves with that reason, and a save that may have ended the
// batch rolls it back, fails the notices held in it, and starts a new one for the notices that
// follow.
class BatchGuard final {
public:
    BatchGuard(Customer::CustomerStore& store, BatchLog& log, bool dryRun)
        : store_(store), log_(log), dryRun_(dryRun) {}

    void begin();
    /// Commits the batch (a trial commit in a dry run) and releases its log entries.
    void commit();
    Customer::StoreStatus saveRow(const Customer::CustomerRow& row);

private:
    Customer::CustomerStore& store_;
    BatchLog& log_;
    bool dryRun_;
    Customer::StoreStatus begun_;
};

}  // namespace Posting
