// A customer store in memory whose failures a test scripts: a batch that cannot begin, a save
// that fails, a commit that fails; and, like a server store, duplicates found only at the commit.
#pragma once

#include <QMap>
#include <QSet>

#include <utility>
#include <vector>

#include "customer/customerkey.h"
#include "customer/customerstore.h"

namespace TestSupport {

class ScriptedStore final : public Customer::CustomerStore {
public:
    /// The `batch`-th beginBatch (from 1) fails with `status`.
    void failBegin(int batch, Customer::StoreStatus status) { beginFailures_[batch] = status; }
    /// The `save`-th saveRow (from 1) fails with `status`.
    void failSave(int save, Customer::StoreStatus status) { saveFailures_[save] = status; }
    /// The `batch`-th commitBatch or trialCommit (from 1) fails with `status`.
    void failCommit(int batch, Customer::StoreStatus status) { commitFailures_[batch] = status; }
    /// Takes every save of a batch and tells at the commit which ones were new.
    void findDuplicatesAtCommit() { duplicatesAtCommit_ = true; }

    /// The keys of the committed rows.
    const QSet<Customer::CustomerKey>& committed() const { return committed_; }

    Customer::StoreStatus openStatus() const override { return Customer::StoreStatus::success(); }
    Customer::StoreStatus saveRow(const Customer::CustomerRow& row) override;
    Customer::StoreResult<qint64> rowCount() override { return committed_.size(); }
    Customer::StoreStatus ping() override { return Customer::StoreStatus::success(); }
    Customer::StoreStatus beginBatch() override;
    Customer::BatchResult commitBatch() override;
    Customer::BatchResult trialCommit() override;
    void rollbackBatch() override;
    Customer::StoreStatus readRows(
        const std::function<bool(const Customer::CustomerRow&)>& take) override;

private:
    /// A commit when `keep`, otherwise a trial commit.
    Customer::BatchResult endBatch(bool keep);

    QMap<int, Customer::StoreStatus> beginFailures_;
    QMap<int, Customer::StoreStatus> saveFailures_;
    QMap<int, Customer::StoreStatus> commitFailures_;
    bool duplicatesAtCommit_ = false;

    int begins_ = 0;
    int saves_ = 0;
    int commits_ = 0;
    bool inBatch_ = false;
    // the saves of the batch, by key
    std::vector<std::pair<Customer::CustomerKey, Customer::CustomerRow>> batch_;
    QSet<Customer::CustomerKey> committed_;
    std::vector<Customer::CustomerRow> rows_;
};

}  // namespace TestSupport
