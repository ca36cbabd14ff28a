// A customer store that hands every call to another one: the base of a test's store that changes
// one thing about a real store and leaves the rest to it.
#pragma once

#include "customer/customerstore.h"

namespace TestSupport {

class ForwardingStore : public Customer::CustomerStore {
public:
    explicit ForwardingStore(Customer::CustomerStore& real) : real_(real) {}

    Customer::StoreStatus openStatus() const override { return real_.openStatus(); }
    Customer::StoreStatus saveRow(const Customer::CustomerRow& row) override {
        return real_.saveRow(row);
    }
    Customer::StoreResult<qint64> rowCount() override { return real_.rowCount(); }
    Customer::StoreStatus ping() override { return real_.ping(); }
    Customer::StoreStatus beginBatch() override { return real_.beginBatch(); }
    Customer::BatchResult commitBatch() override { return real_.commitBatch(); }
    Customer::BatchResult trialCommit() override { return real_.trialCommit(); }
    void rollbackBatch() override { real_.rollbackBatch(); }
    Customer::StoreStatus readRows(
        const std::function<bool(const Customer::CustomerRow&)>& take) override {
        return real_.readRows(take);
    }

private:
    Customer::CustomerStore& real_;
};

}  // namespace TestSupport
