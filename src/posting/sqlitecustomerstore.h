// The customer store on SQLite, through Qt SQL's SQLite driver.
#pragma once

#include <QString>

#include <memory>

#include "posting/customerstore.h"

namespace Posting {

/// Opens the existing database file at `path` for reading and writing, shared with other
/// programs. Never creates the file. Returns null, with the reason in `error`, when the file is
/// missing, is not a database, or has no table Customer with the fields and a unique key.
std::unique_ptr<CustomerStore> OpenCustomerStore(const QString& path, QString* error = nullptr);

/// Makes a new, empty customer database at `path`. Refuses to overwrite an existing file.
bool CreateCustomerDatabase(const QString& path, QString* error);

}  // namespace Posting
