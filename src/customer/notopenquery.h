// The customer query in place of a database that could not be opened: every call fails with the
// reason.
#pragma once

#include "customer/customerquery.h"

namespace Customer {

class NotOpenQuery final : public CustomerQuery {
public:
    explicit NotOpenQuery(QString reason)
        : failure_(StoreStatus::failure(StoreError::NotOpen, std::move(reason))) {}

    StoreStatus openStatus() const override { return failure_; }
    StoreStatus page(const CustomerView&, const PageStart&, int,
                     std::vector<ListedCustomer>*) override {
        return failure_;
    }
    StoreStatus totals(const QString&, CustomerTotals*) override { return failure_; }
    StoreStatus groups(const QString&, int, std::vector<GroupTotals>*) override { return failure_; }

private:
    StoreStatus failure_;
};

}  // namespace Customer
