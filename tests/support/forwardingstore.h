// A customer store that hands every call to another one: the base of a test's store that changes
// one thing about a real store and leaves the rest to it.
#pragma once

#include "customer/customerstore.h"

namespace TestSupport {

class ForwardingStore : public Posting::CustomerStore {
public:
    explicit ForwardingStore(Posting::CustomerStore& real) : real_(real) {}

    Posting::StoreStatus openStatus() const override { return real_.openStatus(); }
    void addRow() override { real_.addRow(); }
    Posting::StoreStatus setField(QAnyStringView name, const Posting::FieldValue& value) override {
        return real_.setField(name, value);
    }
    Posting::StoreStatus saveRow() override { return real_.saveRow(); }
    std::optional<qint64> rowCount() override { return real_.rowCount(); }
    Posting::StoreStatus beginBatch() override { return real_.beginBatch(); }
    Posting::BatchResult commitBatch() override { return real_.commitBatch(); }
    Posting::BatchResult trialCommit() override { return real_.trialCommit(); }
    void rollbackBatch() override { real_.rollbackBatch(); }
    Posting::StoreStatus readRows(
        const std::function<bool(const Posting::CustomerRow&)>& take) override {
        return real_.readRows(take);
    }

private:
    Posting::CustomerStore& real_;
};

}  // namespace TestSupport
