// The customer store on SQLite, through SQLite's own C API: a run binds 14 values per notice, and
// binding them by position as UTF-8 costs a fraction of what a generic database layer adds. One
// connection per store; the insert statement is prepared once when the store opens, which also
// proves that the file is a customer database.
#include "store/sqlitestore_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringList>
#include <QTemporaryFile>
#include <QUrl>
#include <QVariant>

#include <sqlite3.h>

#include <optional>

#include "customer/notopenstore.h"
#include "store/schema.h"
#include "store/schemastatements_p.h"

namespace Store {
namespace {

using namespace Customer;

// How long a statement waits for another program's lock before it fails as busy.
constexpr int kBusyTimeoutMs = 5000;

// What the store reports after a failed call on `db`: the engine's extended code tells a taken
// key from a refused row and from a lock held elsewhere.
StoreStatus FailureOf(sqlite3* db) {
    const int code = sqlite3_extended_errcode(db);
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    const QString engineCode = QStringLiteral("SQLite %1").arg(code);
    StoreError kind = StoreError::Engine;
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) {
        kind = StoreError::DuplicateKey;
    } else if ((code & 0xff) == SQLITE_CONSTRAINT) {
        kind = StoreError::RowRefused;
    } else if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED) {
        kind = StoreError::Busy;
    }
    return StoreStatus::failure(kind, message, engineCode);
}

// The reason given when a database cannot be used at all: the engine's message and what was
// being done.
QString Described(sqlite3* db, const char* doing) {
    return QString::fromUtf8(sqlite3_errmsg(db)) + u' ' + QLatin1String(doing);
}

// A prepared statement that is finalized with its owner.
class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(statement_); }

    bool prepare(sqlite3* db, const QString& sql) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        const QByteArray text = sql.toUtf8();
        return sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement_, nullptr) ==
               SQLITE_OK;
    }
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// A column's value as a generic layer would hand it over, so that a value of another type than
// the field's (a table that another program filled) converts the same way.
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

QString ColumnList() {
    QStringList names;
    for (const CustomerField& field : kCustomerFields) {
        names << QLatin1String(field.name);
    }
    return names.join(u',');
}

QString InsertStatement() {
    QStringList marks;
    for (size_t i = 0; i < kCustomerFields.size(); ++i) {
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO Customer (%1) VALUES (%2)")
        .arg(ColumnList(), marks.join(u','));
}

// The unique key is what keeps a notice from being posted twice, so a table without one is not
// a customer table. Any unique index over fields of the row serves.
bool HasUniqueKey(sqlite3* db) {
    QStringList uniqueIndexes;
    {
        Statement list;
        if (!list.prepare(db, QStringLiteral("PRAGMA index_list(Customer)"))) {
            return false;
        }
        while (sqlite3_step(list.get()) == SQLITE_ROW) {
            if (sqlite3_column_int(list.get(), 2) == 1 && sqlite3_column_int(list.get(), 4) == 0) {
                uniqueIndexes << ColumnValue(list.get(), 1).toString();
            }
        }
    }
    for (const QString& index : uniqueIndexes) {
        Statement info;
        if (!info.prepare(db, QStringLiteral("PRAGMA index_info(\"%1\")")
                                  .arg(QString(index).replace(u'"', QStringLiteral("\"\""))))) {
            continue;
        }
        bool allCustomerFields = true;
        int columns = 0;
        while (sqlite3_step(info.get()) == SQLITE_ROW) {
            ++columns;
            allCustomerFields =
                allCustomerFields && FieldIndex(ColumnValue(info.get(), 2).toString()) >= 0;
        }
        if (columns > 0 && allCustomerFields) {
            return true;
        }
    }
    return false;
}

class SqliteStore final : public CustomerStore {
public:
    ~SqliteStore() override {
        insert_.reset();
        sqlite3_close(db_);
    }

    bool open(const QString& path, QString* error) {
        // mode=rw opens an existing file only: the store never creates the database.
        const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())
                                   .toString(QUrl::FullyEncoded)
                                   .toUtf8() +
                               "?mode=rw";
        if (sqlite3_open_v2(uri.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI,
                            nullptr) != SQLITE_OK) {
            *error = Described(db_, "Error opening database");
            return false;
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        insert_.emplace();
        if (!insert_->prepare(db_, InsertStatement())) {
            *error = QStringLiteral("not a customer database: %1")
                         .arg(Described(db_, "Unable to execute statement"));
            return false;
        }
        if (!HasUniqueKey(db_)) {
            *error = QStringLiteral("not a customer database: table Customer has no unique key");
            return false;
        }
        return true;
    }

    StoreStatus openStatus() const override { return StoreStatus::success(); }

    StoreStatus saveRow(const CustomerRow& row) override {
        if (StoreStatus kinds = CheckFieldKinds(row); !kinds.ok()) {
            return kinds;
        }
        sqlite3_stmt* const insert = insert_->get();
        bind(insert, row);
        const int stepped = sqlite3_step(insert);
        const StoreStatus status = stepped == SQLITE_DONE ? StoreStatus::success() : FailureOf(db_);
        sqlite3_reset(insert);
        if (status.ok()) {
            ++savesInBatch_;
        }
        return status;
    }

    std::optional<qint64> rowCount() override {
        // Finished at once: an unfinished read keeps its snapshot and makes the next write fail
        // without waiting.
        Statement count;
        if (!count.prepare(db_, QStringLiteral("SELECT count(*) FROM Customer")) ||
            sqlite3_step(count.get()) != SQLITE_ROW) {
            return std::nullopt;
        }
        return qint64(sqlite3_column_int64(count.get(), 0));
    }

    StoreStatus beginBatch() override {
        savesInBatch_ = 0;
        return execute("BEGIN IMMEDIATE");
    }

    BatchResult commitBatch() override {
        // Every save that succeeded inserted its row: the engine reports a taken key at once.
        BatchResult result{execute("COMMIT"), std::vector<bool>(savesInBatch_, true)};
        if (!result.status.ok()) {
            rollbackBatch();
            result.added.clear();
        }
        return result;
    }

    BatchResult trialCommit() override {
        // The engine told every taken key at its save, so the saves that are left would all add
        // their rows.
        BatchResult result{execute("ROLLBACK"), std::vector<bool>(savesInBatch_, true)};
        if (!result.status.ok()) {
            result.added.clear();
        }
        savesInBatch_ = 0;
        return result;
    }

    void rollbackBatch() override {
        execute("ROLLBACK");
        savesInBatch_ = 0;
    }

    StoreStatus readRows(const std::function<bool(const CustomerRow&)>& take) override {
        Statement rows;
        if (!rows.prepare(
                db_, QStringLiteral("SELECT %1 FROM Customer ORDER BY rowid").arg(ColumnList()))) {
            return FailureOf(db_);
        }
        CustomerRow row;
        int stepped = SQLITE_DONE;
        while ((stepped = sqlite3_step(rows.get())) == SQLITE_ROW) {
            for (size_t i = 0; i < row.size(); ++i) {
                row[i] = ReadValue(kCustomerFields[i], ColumnValue(rows.get(), int(i)));
            }
            if (!take(row)) {
                return StoreStatus::success();
            }
        }
        return stepped == SQLITE_DONE ? StoreStatus::success() : FailureOf(db_);
    }

private:
    // Texts go over as UTF-8, the database's own encoding, all into one buffer that the
    // statement reads in place. A text is bound as a text even when empty: a null would never
    // collide in the unique key.
    void bind(sqlite3_stmt* insert, const CustomerRow& row) {
        qsizetype room = 0;
        for (const FieldValue& value : row) {
            if (const auto* text = std::get_if<QString>(&value)) {
                room += utf8_.requiredSpace(text->size());
            }
        }
        textBytes_.resize(size_t(room) + 1);
        char* out = textBytes_.data();
        for (size_t i = 0; i < row.size(); ++i) {
            const int position = int(i) + 1;
            const FieldValue& value = row[i];
            if (const auto* text = std::get_if<QString>(&value)) {
                char* const start = out;
                out = utf8_.appendToBuffer(out, *text);
                sqlite3_bind_text(insert, position, start, int(out - start), SQLITE_STATIC);
            } else if (const auto* copies = std::get_if<qint16>(&value)) {
                sqlite3_bind_int(insert, position, *copies);
            } else {
                sqlite3_bind_int64(insert, position, std::get<Currency>(value).tenThousandths);
            }
        }
    }

    StoreStatus execute(const char* statement) {
        return sqlite3_exec(db_, statement, nullptr, nullptr, nullptr) == SQLITE_OK
                   ? StoreStatus::success()
                   : FailureOf(db_);
    }

    sqlite3* db_ = nullptr;
    std::optional<Statement> insert_;
    QStringEncoder utf8_{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
    std::vector<char> textBytes_;
    size_t savesInBatch_ = 0;
};

// What SQLite may leave beside a database file.
void RemoveWithSideFiles(const QString& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        QFile::remove(path + QLatin1String(suffix));
    }
}

bool WriteSchema(const QString& path, QString* error) {
    sqlite3* db = nullptr;
    bool written = false;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        *error = Described(db, "Error opening database");
    } else {
        written = true;
        for (const QString& statement : SchemaStatements(kSqliteSchemaSql)) {
            if (sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr) !=
                SQLITE_OK) {
                *error = Described(db, "Unable to execute statement");
                written = false;
                break;
            }
        }
    }
    sqlite3_close(db);
    return written;
}

}  // namespace

std::unique_ptr<CustomerStore> OpenSqliteStore(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        return std::make_unique<NotOpenStore>(QStringLiteral("no database file %1").arg(path));
    }
    auto store = std::make_unique<SqliteStore>();
    QString reason;
    if (!store->open(path, &reason)) {
        return std::make_unique<NotOpenStore>(reason);
    }
    return store;
}

bool CreateSqliteDatabase(const QString& path, QString* error) {
    if (QFileInfo::exists(path)) {
        *error = QStringLiteral("%1 already exists; it is left as it is").arg(path);
        return false;
    }
    const QFileInfo target(path);
    QTemporaryFile reserved(
        target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.fileName())));
    if (!reserved.open()) {
        *error = QStringLiteral("cannot make a file in %1: %2")
                     .arg(QDir::toNativeSeparators(target.absolutePath()), reserved.errorString());
        return false;
    }
    reserved.setAutoRemove(false);
    const QString temporary = reserved.fileName();
    reserved.close();
    if (!WriteSchema(temporary, error)) {
        RemoveWithSideFiles(temporary);
        return false;
    }
    // A clean close leaves no side files, so the database is this one file.
    if (!QFile::rename(temporary, path)) {
        *error = QFileInfo::exists(path)
                     ? QStringLiteral("%1 already exists; it is left as it is").arg(path)
                     : QStringLiteral("cannot rename the new database into %1").arg(path);
        RemoveWithSideFiles(temporary);
        return false;
    }
    return true;
}

}  // namespace Store
