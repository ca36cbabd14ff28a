// The customer store in an SQLite database file, through SQLite's own C API.
#pragma once

#include <QString>

#include <memory>

#include "customer/customerstore.h"
#include "store/storeaccess.h"

namespace Store {

/// Opens the existing database file at `path` for `access`, shared with other programs. Never
/// creates the file. A file that is missing, is not a database, has no table Customer with the
/// fields and a unique key, or for ReadWrite cannot be written, gives a store that is not open,
/// with the reason.
std::unique_ptr<Customer::CustomerStore> OpenSqliteStore(const QString& path, Access access);

/// Makes a new, empty customer database at `path`, under a temporary name in the same folder
/// that is renamed into place only once complete. Refuses to overwrite an existing file; on any
/// failure nothing new is left in the folder.
bool CreateSqliteDatabase(const QString& path, QString* error);

/// Why no database is open at `path` when there is no file: the reason with the command that
/// makes one, for the store and the customers' query alike.
QString NoDatabaseFile(const QString& path);

}  // namespace Store
