// The customer store on a PostgreSQL server, through libpq.
#pragma once

#include <QString>

#include <memory>

#include "customer/customerstore.h"

namespace Store {

/// Connects to the server at `uri` (libpq's URI form, every parameter passed through) and opens
/// its table "Customer". A server that cannot be reached, or a table that is missing or of
/// another shape (CheckCustomerTable), gives a store that is not open, with the reason; no
/// reason or message ever holds the password.
std::unique_ptr<Customer::CustomerStore> OpenPostgresStore(const QString& uri);

/// Makes the table "Customer" on the server at `uri`. Refuses when one is there already.
bool CreatePostgresTable(const QString& uri, QString* error);

}  // namespace Store
