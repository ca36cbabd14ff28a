// Copying the customers of one store into another: how a database file moves onto a server and
// how a server is backed up into a file.
#pragma once

#include <QString>
#include <QtGlobal>

#include "customer/customerstore.h"

namespace Customer {

struct CopySummary {
    StoreStatus status;                     // the failure that stopped the copy, if any
    qint64 copied = 0;                      // rows added to the target
    qint64 refused = 0;                     // rows the target refused for a reason of their own
    QString firstRefusal;                   // why the first of them was refused
    StoreResult<qint64> total = qint64(0);  // rows in the target after the copy, or why they
                                            // could not be counted

    /// "Copied N new customers : M total customers"
    QString text() const;
};

/// Copies every row of `from` into `to`, in posting order and in batches, passing over rows
/// whose key is in `to` already. Stops at the first batch that `to` cannot commit; the batches
/// before it stay committed, so the copy can simply be run again.
CopySummary CopyCustomers(CustomerStore& from, CustomerStore& to);

}  // namespace Customer
