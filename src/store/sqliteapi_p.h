// The small pieces of SQLite's C API that the store and the customer query share: a statement
// that finalizes itself, failures as store failures, and column values as the fields take them.
// Internal to src/store.
#pragma once

#include <QString>
#include <QVariant>

#include <functional>

#include <sqlite3.h>

#include "customer/customerrow.h"
#include "customer/storestatus.h"

namespace Store::Sqlite {

/// What the store reports after a failed call on `db`: the engine's extended code tells a taken
/// key from a refused row and from a lock held elsewhere.
Customer::StoreStatus FailureOf(sqlite3* db);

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

/// The file at `path` as an SQLite URI, with `parameters` (such as "?mode=rw") after it.
QByteArray DatabaseUri(const QString& path, const char* parameters);

/// A connection to the database at `uri` with extended result codes; null, with the reason,
/// when it cannot be opened. Closing it leaves the write-ahead log as it is: the last
/// connection to close would take the whole file for itself while it checkpoints and removes
/// the log, and a reader starting then would be turned away; a writer empties the log without
/// that lock instead.
sqlite3* Connect(const QByteArray& uri, int flags, QString* error);

/// Whether the last call failed for want of the files beside the database that reading takes
/// (its shared memory, a folder to make it in), not for what the file holds.
bool CannotRead(sqlite3* db);

/// A connection that only reads the database file at `path`, which `prove` has found fit (it
/// says why not otherwise). Reading a write-ahead-log database takes its shared-memory file,
/// which a read-only folder or mount cannot hold: without a log, or with an empty one, the file
/// alone is the whole database, so it is then read as it stands. Null, with the reason, when no
/// connection could be made or proved.
sqlite3* ConnectForReading(const QString& path,
                           const std::function<bool(sqlite3*, QString*)>& prove, QString* error);

/// The 14 columns of the row, in field order, each name led by `prefix`.
QString ColumnList(const QString& prefix = {});

/// Reads the 14 columns from `first` on into `row`.
void ReadRow(sqlite3_stmt* statement, int first, Customer::CustomerRow& row);

}  // namespace Store::Sqlite
