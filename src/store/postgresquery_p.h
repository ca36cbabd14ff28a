// The customers view over a PostgreSQL server.
#pragma once

#include <QString>

#include <memory>

#include "customer/customerquery.h"

namespace Store {

/// Connects to the server at `uri` for the customers view and makes the search table there when
/// it is missing and the role may. A server that cannot be reached or a table "Customer" without
/// the fields and the order of posting gives a query that is not open, with the reason.
std::unique_ptr<Customer::CustomerQuery> OpenPostgresQuery(const QString& uri);

}  // namespace Store
