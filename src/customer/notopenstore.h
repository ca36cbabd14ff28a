// The store in place of a database that could not be opened: every call fails with the reason.
#pragma once

#include "customer/customerstore.h"

namespace Customer {

class NotOpenStore final : public CustomerStore {
public:
    explicit NotOpenStore(QString reason)
        : failure_(StoreStatus::failure(StoreError::NotOpen, std::move(reason))) {}

    StoreStatus openStatus() const override { return failure_; }
    StoreStatus saveRow(const CustomerRow&) override { return failure_; }
    StoreResult<qint64> rowCount() override { return failure_; }
    StoreStatus ping() override { return failure_; }
    StoreStatus beginBatch() override { return failure_; }
    BatchResult commitBatch() override { return {failure_, {}}; }
    BatchResult trialCommit() override { return {failure_, {}}; }
    void rollbackBatch() override {}
    StoreStatus readRows(const std::function<bool(const CustomerRow&)>&) override {
        return failure_;
    }

private:
    StoreStatus failure_;
};

}  // namespace Customer
