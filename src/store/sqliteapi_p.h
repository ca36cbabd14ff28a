// The small pieces of SQLite's C API that the store and the customer query share: a statement
// that finalizes itself, failures as store failures, and column values as the fields take them.
// Internal to src/store.
#pragma once

#include <QString>
#include <QVariant>

#include <sqlite3.h>

#include "customer/customerrow.h"
#include "customer/storestatus.h"

namespace Store::Sqlite {

/// What the store reports after a failed call on `db`: the engine's extended code tells a taken
/// key from a refused row and from a lock held elsewhere.
Customer::StoreStatus FailureOf(sqlite3* db);

/// Whether the last call on `db` failed for want of the files beside the database that reading
/// takes (its shared memory, a folder to make it in), not for what the file holds.
bool CannotRead(sqlite3* db);

/// The database file `path` as an SQLite URI, with `parameters` ("?mode=ro") after it.
QByteArray DatabaseUri(const QString& path, const char* parameters);

/// The parameters that read a database file as it stands, taking no shared memory.
inline constexpr char kAsItStands[] = "?mode=ro&immutable=1";

/// Whether the database at `path`, which `db` could not read for want of its shared memory (a
/// read-only folder or mount cannot hold it), may be read as it stands instead: so it may when
/// no log with content is beside it, as the file alone is then the whole database.
bool MayReadAsItStands(sqlite3* db, const QString& path);

/// The reason given when a database cannot be used at all: the engine's message and what was
/// being done.
QString Described(sqlite3* db, const char* doing);

// A prepared statement that is finalized with its owner.
class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(statement_); }

    bool prepare(sqlite3* db, const QString& sql);
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3_stmt* statement_ = nullptr;
};

/// A column's value as a generic layer would hand it over, so that a value of another type than
/// the field's (a table that another program filled) converts the same way.
QVariant ColumnValue(sqlite3_stmt* statement, int column);

Customer::FieldValue ReadValue(const Customer::CustomerField& field, const QVariant& value);

/// The 14 columns of the row, in field order, each name led by `prefix`.
QString ColumnList(const QString& prefix = {});

/// Reads the 14 columns from `first` on into `row`.
void ReadRow(sqlite3_stmt* statement, int first, Customer::CustomerRow& row);

}  // namespace Store::Sqlite
