// The customer store: where every posted notice adds one row to the table Customer. The posting
// run, the command line and the window see only this interface; the engines behind it live in
// src/store.
#pragma once

#include <QtGlobal>

#include <functional>
#include <map>
#include <vector>

#include "customer/customerrow.h"
#include "customer/storeresult.h"
#include "customer/storestatus.h"

namespace Customer {

// What a commit comes to.
struct BatchResult {
    StoreStatus status;  // on failure none of the batch's rows is in the database
    /// On success, one entry per save of the batch that succeeded, in the order of the saves:
    /// true when it added a row, false when its key was in the table already (or came earlier
    /// in the same batch) or the commit refused it.
    std::vector<bool> added;
    /// On success, the saves that the commit refused for a reason of their own row (a value its
    /// column cannot take, a check it fails), by their place in `added`, with the reason. Every
    /// other save of the batch went in, or not, as it would have alone.
    std::map<size_t, StoreStatus> refused{};
};

// Batches: beginBatch groups the saves that follow into one commit. Inside a batch a save may be
// written at once or held until the commit, so a clash of the unique key is reported either by
// saveRow (DuplicateKey) or by the commit's `added`. Until commitBatch succeeds no row of the
// batch is in the database; when it fails, none is. A save that fails for anything but a reason
// of its own row (StoreStatus::isRowLevel) may have ended the batch: the caller must then
// rollbackBatch and may begin a new one. The posting run keeps these rules for every engine.
class CustomerStore {
public:
    virtual ~CustomerStore() = default;

    /// Success when the store is open; otherwise the reason that every call fails with.
    virtual StoreStatus openStatus() const = 0;

    /// Hands `row` to the store; outside a batch it is written at once. A row with a value of
    /// another kind than its field holds is refused (CheckFieldKinds).
    virtual StoreStatus saveRow(const CustomerRow& row) = 0;
    /// The number of rows now in the table, or why it cannot be read.
    virtual StoreResult<qint64> rowCount() = 0;
    /// Success when the table answers now, without reading its rows: cheaper than a count.
    virtual StoreStatus ping() = 0;

    virtual StoreStatus beginBatch() = 0;
    virtual BatchResult commitBatch() = 0;
    /// Does all that commitBatch does and reports `added` the same way, then rolls the batch
    /// back: what a commit would come to, with nothing kept. Other programs wait for it as for
    /// a commit.
    virtual BatchResult trialCommit() = 0;
    /// Drops every save since beginBatch.
    virtual void rollbackBatch() = 0;

    /// Hands every row to `take`, in the order in which they were posted, until `take` returns
    /// false. Rows are read a few at a time, never all at once.
    virtual StoreStatus readRows(const std::function<bool(const CustomerRow&)>& take) = 0;
};

}  // namespace Customer
