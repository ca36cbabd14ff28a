// The customers view over an SQLite database file.
#pragma once

#include <QString>

#include <memory>

#include "customer/customerquery.h"

namespace Store {

/// Opens the existing database file at `path` for the customers view: for reading and writing
/// when it may, so that it can keep the search table, else for reading only. A file that is
/// missing or has no table Customer with the fields gives a query that is not open, with the
/// reason.
std::unique_ptr<Customer::CustomerQuery> OpenSqliteQuery(const QString& path);

}  // namespace Store
