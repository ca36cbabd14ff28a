// Every row of a customer store at once, for tests that compare what a store holds.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "customer/customerstore.h"

namespace TestSupport {

/// The rows of `store` in posting order; a failed read is reported as a warning and gives the
/// rows read until then.
std::vector<Customer::CustomerRow> ReadAllRows(Customer::CustomerStore& store);

/// The registration IDs of the rows of `store` in posting order, read as ReadAllRows does.
QStringList RegistrationIds(Customer::CustomerStore& store);

/// Saves `rows` in posting order into the store at `location`, in one batch; false, with the
/// reason as a warning, when some row is not saved.
[[nodiscard]] bool SaveRows(const QString& location,
                            const std::vector<Customer::CustomerRow>& rows);

}  // namespace TestSupport
