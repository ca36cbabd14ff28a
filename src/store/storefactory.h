// Turns a database location into a customer store: the one place that knows the engines.
#pragma once

#include <QString>

#include <memory>

#include "customer/customerquery.h"
#include "customer/customerstore.h"
#include "store/storeaccess.h"

namespace Store {

/// Opens the store at `location` (see DatabaseLocation) for `access`. Never null: a store that
/// cannot be opened fails every call with the reason, which openStatus() gives. A server's own
/// rights decide what its store may do, whatever the access.
std::unique_ptr<Customer::CustomerStore> OpenCustomerStore(const QString& location,
                                                           Access access = Access::ReadWrite);

/// Opens the customers at `location` for the customers view: to read them, and to keep the
/// search table beside them. Never null: a query that cannot be opened fails every call with the
/// reason, which openStatus() gives.
std::unique_ptr<Customer::CustomerQuery> OpenCustomerQuery(const QString& location);

/// Makes an empty customer table at `location`: a new database file, or the table on a server.
/// Refuses when the file or the table is already there.
bool CreateCustomerDatabase(const QString& location, QString* error);

}  // namespace Store
