// The outcome of a customer store operation: success, or one of the store's own kinds of failure
// with the engine's code and text carried beside it.
#pragma once

#include <QString>

namespace Customer {

enum class StoreError {
    None,
    DuplicateKey,  // the row's unique key is already in the table
    TypeMismatch,  // a value the field cannot take
    RowRefused,    // the engine refused this row alone (a check, a value it cannot hold)
    NotOpen,       // no database is open
    Busy,          // another program held the database past the wait
    Engine,        // any other failure of the engine, the connection to it included
};

struct StoreStatus {
    StoreError error = StoreError::None;
    QString engineCode;  // the engine's own code ("SQLite 5", "SQLSTATE 08006"); may be empty
    QString message;     // the engine's or the store's text, never holding a password

    bool ok() const { return error == StoreError::None; }
    bool isDuplicateKey() const { return error == StoreError::DuplicateKey; }
    /// True for a failure that concerns the one row only; any other failure may have ended the
    /// batch it happened in.
    bool isRowLevel() const;

    /// "database busy: database is locked (SQLite 5)", as the run log's reasons give it.
    QString describe() const;

    static StoreStatus success() { return {}; }
    static StoreStatus failure(StoreError error, QString message, QString engineCode = {}) {
        return {error, std::move(engineCode), std::move(message)};
    }
};

/// The line that says why the rows of a table could not be counted: a summary shows 0 for such
/// a total, and this line tells it apart from an empty table.
QString UncountedTotal(const StoreStatus& failure);

}  // namespace Customer
