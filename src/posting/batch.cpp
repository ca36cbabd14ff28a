/*
 * Settles a batch's held log entries once its commit has decided them, and starts a new batch
 * after an error that may have ended the old one. Rows pass through begin, saveRow and commit; the
 * commit's result, or the error that took its place, goes to release, which corrects, counts and
 * hands on the entries. Saved entries must be held in the order their rows were saved, since they
 * are matched by position.
 */
#include "posting/batch_p.h"

namespace Posting {

using Customer::BatchResult;
using Customer::StoreStatus;

void BatchLog::release(const BatchResult& commit) {
    // Position among the Saved entries alone, which is how the commit's results are looked up:
    // with Saved, Failed, Saved held, the third entry reads added[1].
    size_t save = 0;
    for (RunLogEntry& entry : pending_) {
        if (entry.outcome == RunLogEntry::Outcome::Saved) {
            const bool added = save < commit.added.size() && commit.added[save];
            const auto refused = commit.refused.find(save);
            ++save;
            if (!commit.status.ok()) {
                entry.outcome = RunLogEntry::Outcome::Failed;
                entry.reason =
                    QStringLiteral("the row was not committed: ") + commit.status.describe();
                entry.databaseFault = commit.status.error;
            } else if (refused != commit.refused.end()) {
                entry.outcome = RunLogEntry::Outcome::Failed;
                entry.reason = refused->second.describe();
            } else if (!added || (summary_.dryRun && !addDryRunKey(entry.notice->key))) {
                entry.outcome = RunLogEntry::Outcome::Duplicate;
            }
        }
        count(entry.outcome);
        if (entry.shown()) {
            log_.append(entry);
        } else {
            log_.passOver(entry);
        }
    }
    log_.batchEnded();
    // After the lines are out, so that a kill in between leaves a line for every committed row.
    if (source_ != nullptr && !pending_.empty()) {
        source_->settled(released_, pending_);
    }
    // Moved on only after settled has had the old value: after batches of 10 and 5 entries, the
    // next starts at 15.
    released_ += qsizetype(pending_.size());
    pending_.clear();
}

bool BatchLog::addDryRunKey(const Customer::CustomerKey& key) {
    if (dryRunKeys_.contains(key)) {
        return false;
    }
    dryRunKeys_.insert(key);
    return true;
}

void BatchLog::count(RunLogEntry::Outcome outcome) {
    switch (outcome) {
        case RunLogEntry::Outcome::Saved:
            ++summary_.saved;
            break;
        case RunLogEntry::Outcome::Failed:
            ++summary_.failures;
            break;
        case RunLogEntry::Outcome::Duplicate:
            ++summary_.duplicates;
            break;
        case RunLogEntry::Outcome::NotANotice:
            ++summary_.notNotices;
            break;
    }
}

void BatchGuard::begin() {
    begun_ = store_.beginBatch();
}

void BatchGuard::commit() {
    if (begun_.ok()) {
        log_.release(dryRun_ ? store_.trialCommit() : store_.commitBatch());
    } else {
        log_.release({begun_, {}});
    }
}

StoreStatus BatchGuard::saveRow(const Customer::CustomerRow& row) {
    if (!begun_.ok()) {
        return begun_;
    }
    const StoreStatus saved = store_.saveRow(row);
    // A row-level error leaves the batch open, so the rows before it can still be committed. After
    // another error, the entries held as Saved become failures with this same status.
    if (!saved.ok() && !saved.isRowLevel()) {
        store_.rollbackBatch();
        log_.release({saved, {}});
        begin();
    }
    return saved;
}

}  // namespace Posting
