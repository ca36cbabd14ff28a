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

/// Adds `count` rows to the database file `path` through the sqlite3 shell, as another program
/// fills the table: row i (from 1) has the name "N, i", the registration ID R followed by
/// count - i in six digits (so that the keys run against the order of posting), i % 100
/// copies, a fee of i.1234 and a handling of (i % 100) hundredths. False, with a warning, when
/// the shell fails.
[[nodiscard]] bool InsertNumberedRows(const QString& path, int count);

}  // namespace TestSupport
