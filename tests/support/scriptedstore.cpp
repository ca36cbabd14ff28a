/*
 * Saves gather in a pending batch, and ending that batch decides which of them become rows.
 * Begins, saves and commits are each counted from 1, and a count with a scripted failure returns
 * that failure and does no work. A save outside a batch is committed at once, as a batch of one.
 */
#include "support/scriptedstore.h"

#include <algorithm>

namespace TestSupport {

using namespace Customer;

StoreStatus ScriptedStore::saveRow(const CustomerRow& row) {
    ++saves_;
    if (saveFailures_.contains(saves_)) {
        return saveFailures_[saves_];
    }
    if (StoreStatus kinds = CheckFieldKinds(row); !kinds.ok()) {
        return kinds;
    }
    const CustomerKey key = KeyOf(row);
    // Pending saves count as well, so a key repeated within a batch is refused here unless
    // duplicates are to be found at the commit.
    const bool taken = committed_.contains(key) ||
                       std::any_of(batch_.begin(), batch_.end(),
                                   [&](const auto& saved) { return saved.first == key; });
    if (taken && !duplicatesAtCommit_) {
        return StoreStatus::failure(StoreError::DuplicateKey, QStringLiteral("taken"));
    }
    batch_.emplace_back(key, row);
    if (!inBatch_) {
        commitBatch();
    }
    return StoreStatus::success();
}

StoreStatus ScriptedStore::beginBatch() {
    ++begins_;
    batch_.clear();
    inBatch_ = !beginFailures_.contains(begins_);
    return inBatch_ ? StoreStatus::success() : beginFailures_[begins_];
}

BatchResult ScriptedStore::commitBatch() {
    return endBatch(true);
}

BatchResult ScriptedStore::trialCommit() {
    return endBatch(false);
}

BatchResult ScriptedStore::endBatch(bool keep) {
    inBatch_ = false;
    ++commits_;
    BatchResult result;
    if (commitFailures_.contains(commits_)) {
        batch_.clear();
        result.status = commitFailures_[commits_];
        return result;
    }
    QSet<CustomerKey> inThisBatch;
    for (const auto& [key, row] : batch_) {
        // A trial commit leaves committed_ alone, so inThisBatch is what catches repeats there:
        // keys A, A, B give true, false, true in a trial and in a real commit alike.
        const bool added = !committed_.contains(key) && !inThisBatch.contains(key);
        inThisBatch.insert(key);
        if (added && keep) {
            committed_.insert(key);
            rows_.push_back(row);
        }
        result.added.push_back(added);
    }
    batch_.clear();
    return result;
}

void ScriptedStore::rollbackBatch() {
    batch_.clear();
    inBatch_ = false;
}

StoreStatus ScriptedStore::readRows(const std::function<bool(const CustomerRow&)>& take) {
    for (const CustomerRow& row : rows_) {
        if (!take(row)) {
            break;
        }
    }
    return StoreStatus::success();
}

}  // namespace TestSupport
