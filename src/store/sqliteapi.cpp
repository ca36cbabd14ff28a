/*
 * Wraps SQLite's C interface for the store: opening connections, preparing statements, turning
 * errors into a StoreStatus and reading customer rows. Connections go through Connect, which
 * ConnectForReading may call twice, the second time for a file that can only be read as it stands.
 * Rows pass from ColumnValue through ReadValue into a CustomerRow, by position in the order of
 * kCustomerFields. Errors are read from the connection's latest call, so they must be fetched
 * before another call or the close.
 */
#include "store/sqliteapi_p.h"

#include <QByteArray>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace Store::Sqlite {

using namespace Customer;

StoreStatus FailureOf(sqlite3* db) {
    const int code = sqlite3_extended_errcode(db);
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    const QString engineCode = QStringLiteral("SQLite %1").arg(code);
    StoreError kind = StoreError::Engine;
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) {
        kind = StoreError::DuplicateKey;
    } else if ((code & 0xff) == SQLITE_CONSTRAINT) {
        // The low byte of an extended code is its primary code: a NOT NULL failure, 1299, gives
        // 19, SQLITE_CONSTRAINT. The duplicate key codes share that byte, so they have to be
        // tested first.
        kind = StoreError::RowRefused;
    } else if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED) {
        kind = StoreError::Busy;
    }
    return StoreStatus::failure(kind, message, engineCode);
}

QString Described(sqlite3* db, const char* doing) {
    return QString::fromUtf8(sqlite3_errmsg(db)) + u' ' + QLatin1String(doing);
}

bool Statement::prepare(sqlite3* db, const QString& sql) {
    // Frees the statement of an earlier prepare; on the first use the pointer is null, which
    // SQLite accepts.
    sqlite3_finalize(statement_);
    statement_ = nullptr;
    const QByteArray text = sql.toUtf8();
    return sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement_, nullptr) ==
           SQLITE_OK;
}

QVariant ColumnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return QVariant(qint64(sqlite3_column_int64(statement, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(statement, column));
        case SQLITE_BLOB:
            return QVariant(
                QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                           sqlite3_column_bytes(statement, column)));
        case SQLITE_NULL:
            return QVariant();
        default:
            return QVariant(QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                sqlite3_column_bytes(statement, column)));
    }
}

// A NULL arrives as an invalid QVariant and so becomes 0 or an empty text. An amount's integer
// goes into Currency unscaled.
FieldValue ReadValue(const CustomerField& field, const QVariant& value) {
    switch (field.kind) {
        case ValueKind::Copies:
            return qint16(value.toInt());
        case ValueKind::Amount:
            return Currency{value.toLongLong()};
        case ValueKind::Text:
            break;
    }
    return value.toString();
}

// Percent-encoding keeps a "?" or "#" in the path from being taken for the start of the URI's
// parameters.
QByteArray DatabaseUri(const QString& path, const char* parameters) {
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())
               .toString(QUrl::FullyEncoded)
               .toUtf8() +
           parameters;
}

sqlite3* Connect(const QByteArray& uri, int flags, QString* error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(uri.constData(), &db, flags | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        *error = Described(db, "Error opening database");
        // A failed open usually still leaves a handle, which holds the message and must be closed,
        // so the message is copied first.
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    // Closing the last connection would otherwise copy the write-ahead log into the database file
    // and delete the log.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return db;
}

bool CannotRead(sqlite3* db) {
    const int code = sqlite3_extended_errcode(db) & 0xff;
    return code == SQLITE_CANTOPEN || code == SQLITE_READONLY;
}

// Opens read-only and lets `prove` show that the database can really be read, since SQLite touches
// little of the file on opening. `prove` must leave its failing call as the connection's last,
// because CannotRead looks at that error. The caller owns the connection returned; null means
// failure.
sqlite3* ConnectForReading(const QString& path,
                           const std::function<bool(sqlite3*, QString*)>& prove, QString* error) {
    sqlite3* db = Connect(DatabaseUri(path, "?mode=ro"), SQLITE_OPEN_READONLY, error);
    if (db == nullptr) {
        return nullptr;
    }
    if (prove(db, error)) {
        return db;
    }
    // An immutable open ignores the write-ahead log, so it is tried only when the log is missing
    // or empty (size 0 either way); otherwise committed rows in it would be overlooked. The error
    // has to be read before the close.
    const bool asItStands = CannotRead(db) && QFileInfo(path + QStringLiteral("-wal")).size() <= 0;
    sqlite3_close(db);
    if (!asItStands) {
        return nullptr;
    }
    db = Connect(DatabaseUri(path, "?mode=ro&immutable=1"), SQLITE_OPEN_READONLY, error);
    if (db != nullptr && !prove(db, error)) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

QString ColumnList(const QString& prefix) {
    QStringList names;
    for (const CustomerField& field : kCustomerFields) {
        names << prefix + QLatin1String(field.name);
    }
    return names.join(u',');
}

// The statement must select the fields in ColumnList's order, beginning at column `first`: with
// `first` 2, field 0 is read from column 2.
void ReadRow(sqlite3_stmt* statement, int first, CustomerRow& row) {
    for (size_t i = 0; i < row.size(); ++i) {
        row[i] = ReadValue(kCustomerFields[i], ColumnValue(statement, first + int(i)));
    }
}

}  // namespace Store::Sqlite
