// The customer store on SQLite. One connection per store; the insert statement is prepared once
// when the store opens, which also proves that the file is a customer database.
#include "store/sqlitestore.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryFile>
#include <QUrl>
#include <QVariant>

#include <optional>

#include "posting/notopenstore.h"
#include "store/schema.h"
#include "store/schemastatements.h"

namespace Store {
namespace {

using namespace Posting;

// SQLite's result codes that the store tells apart.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteConstraint = 19;  // primary code of every constraint failure
constexpr int kSqliteConstraintPrimaryKey = 1555;
constexpr int kSqliteConstraintUnique = 2067;

QString NewConnectionName() {
    static QAtomicInteger<int> counter;
    return QStringLiteral("postsw-sqlite-%1").arg(counter.fetchAndAddRelaxed(1));
}

StoreStatus FailureOf(const QSqlError& error) {
    bool isNumber = false;
    const int code = error.nativeErrorCode().toInt(&isNumber);
    const QString message = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    const QString engineCode = isNumber ? QStringLiteral("SQLite %1").arg(code) : QString();
    StoreError kind = StoreError::Engine;
    if (code == kSqliteConstraintUnique || code == kSqliteConstraintPrimaryKey) {
        kind = StoreError::DuplicateKey;
    } else if ((code & 0xff) == kSqliteConstraint) {
        kind = StoreError::RowRefused;
    } else if ((code & 0xff) == kSqliteBusy || (code & 0xff) == kSqliteLocked) {
        kind = StoreError::Busy;
    }
    return StoreStatus::failure(kind, message, engineCode);
}

// A text is bound as a text even when empty: a null would never collide in the unique key.
QVariant BindableValue(const FieldValue& value) {
    if (const auto* text = std::get_if<QString>(&value)) {
        return text->isEmpty() ? QVariant(QStringLiteral("")) : QVariant(*text);
    }
    if (const auto* number = std::get_if<qint16>(&value)) {
        return QVariant(int(*number));
    }
    return QVariant(std::get<Currency>(value).tenThousandths);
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

// Each value is bound by its field's name: Qt SQL spells out a text key for every value bound
// by position, which cost more than the engine's whole insert.
const std::array<QString, kCustomerFields.size()>& Placeholders() {
    static const std::array<QString, kCustomerFields.size()> placeholders = [] {
        std::array<QString, kCustomerFields.size()> marks;
        for (size_t i = 0; i < marks.size(); ++i) {
            marks[i] = u':' + QLatin1String(kCustomerFields[i].name);
        }
        return marks;
    }();
    return placeholders;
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
    for (const QString& mark : Placeholders()) {
        marks << mark;
    }
    return QStringLiteral("INSERT INTO Customer (%1) VALUES (%2)")
        .arg(ColumnList(), marks.join(u','));
}

// The unique key is what keeps a notice from being posted twice, so a table without one is not
// a customer table. Any unique index over fields of the row serves.
bool HasUniqueKey(const QSqlDatabase& db) {
    QStringList uniqueIndexes;
    {
        QSqlQuery list(db);
        if (!list.exec(QStringLiteral("PRAGMA index_list(Customer)"))) {
            return false;
        }
        while (list.next()) {
            if (list.value(2).toInt() == 1 && list.value(4).toInt() == 0) {
                uniqueIndexes << list.value(1).toString();
            }
        }
    }
    for (const QString& index : uniqueIndexes) {
        QSqlQuery info(db);
        if (!info.exec(QStringLiteral("PRAGMA index_info(\"%1\")")
                           .arg(QString(index).replace(u'"', QStringLiteral("\"\""))))) {
            continue;
        }
        bool allCustomerFields = true;
        int columns = 0;
        while (info.next()) {
            ++columns;
            allCustomerFields = allCustomerFields && FieldIndex(info.value(2).toString()) >= 0;
        }
        if (columns > 0 && allCustomerFields) {
            return true;
        }
    }
    return false;
}

class SqliteStore final : public CustomerStore {
public:
    SqliteStore() : connectionName_(NewConnectionName()) { addRow(); }

    ~SqliteStore() override {
        insert_.reset();
        QSqlDatabase::database(connectionName_, false).close();
        QSqlDatabase::removeDatabase(connectionName_);
    }

    bool open(const QString& path, QString* error) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
        // mode=rw opens an existing file only: the store never creates the database.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
        db.setDatabaseName(
            QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
            QStringLiteral("?mode=rw"));
        if (!db.open()) {
            *error = db.lastError().text();
            return false;
        }
        insert_.emplace(db);
        if (!insert_->prepare(InsertStatement())) {
            *error = QStringLiteral("not a customer database: %1").arg(insert_->lastError().text());
            return false;
        }
        if (!HasUniqueKey(db)) {
            *error = QStringLiteral("not a customer database: table Customer has no unique key");
            return false;
        }
        return true;
    }

    StoreStatus openStatus() const override { return StoreStatus::success(); }

    void addRow() override { pending_ = EmptyCustomerRow(); }

    StoreStatus setField(QAnyStringView name, const FieldValue& value) override {
        const int index = FieldIndex(name);
        if (index < 0) {
            return StoreStatus::failure(
                StoreError::NoSuchField,
                QStringLiteral("no field %1 in table Customer").arg(name.toString()));
        }
        if (!FieldTakes(index, value)) {
            return StoreStatus::failure(
                StoreError::TypeMismatch,
                QStringLiteral("field %1 cannot take that value").arg(name.toString()));
        }
        pending_[size_t(index)] = value;
        return StoreStatus::success();
    }

    StoreStatus saveRow() override {
        for (size_t i = 0; i < pending_.size(); ++i) {
            insert_->bindValue(Placeholders()[i], BindableValue(pending_[i]));
        }
        if (!insert_->exec()) {
            return FailureOf(insert_->lastError());
        }
        ++savesInBatch_;
        return StoreStatus::success();
    }

    std::optional<qint64> rowCount() override {
        QSqlQuery count(database());
        if (!count.exec(QStringLiteral("SELECT count(*) FROM Customer")) || !count.next()) {
            return std::nullopt;
        }
        const qint64 rows = count.value(0).toLongLong();
        // An unfinished read keeps its snapshot and makes the next write fail without waiting.
        count.finish();
        return rows;
    }

    StoreStatus beginBatch() override {
        savesInBatch_ = 0;
        return execute(QStringLiteral("BEGIN IMMEDIATE"));
    }

    BatchResult commitBatch() override {
        // Every save that succeeded inserted its row: the engine reports a taken key at once.
        BatchResult result{execute(QStringLiteral("COMMIT")),
                           std::vector<bool>(savesInBatch_, true)};
        if (!result.status.ok()) {
            rollbackBatch();
            result.added.clear();
        }
        return result;
    }

    BatchResult trialCommit() override {
        // The engine told every taken key at its save, so the saves that are left would all add
        // their rows.
        BatchResult result{execute(QStringLiteral("ROLLBACK")),
                           std::vector<bool>(savesInBatch_, true)};
        if (!result.status.ok()) {
            result.added.clear();
        }
        savesInBatch_ = 0;
        return result;
    }

    void rollbackBatch() override {
        execute(QStringLiteral("ROLLBACK"));
        savesInBatch_ = 0;
    }

    StoreStatus readRows(const std::function<bool(const CustomerRow&)>& take) override {
        QSqlQuery rows(database());
        rows.setForwardOnly(true);
        if (!rows.exec(
                QStringLiteral("SELECT %1 FROM Customer ORDER BY rowid").arg(ColumnList()))) {
            return FailureOf(rows.lastError());
        }
        CustomerRow row;
        while (rows.next()) {
            for (size_t i = 0; i < row.size(); ++i) {
                row[i] = ReadValue(kCustomerFields[i], rows.value(int(i)));
            }
            if (!take(row)) {
                break;
            }
        }
        const StoreStatus status =
            rows.lastError().isValid() ? FailureOf(rows.lastError()) : StoreStatus::success();
        rows.finish();
        return status;
    }

private:
    QSqlDatabase database() const { return QSqlDatabase::database(connectionName_, false); }

    StoreStatus execute(const QString& statement) {
        QSqlQuery query(database());
        if (!query.exec(statement)) {
            return FailureOf(query.lastError());
        }
        return StoreStatus::success();
    }

    QString connectionName_;
    std::optional<QSqlQuery> insert_;
    CustomerRow pending_;
    size_t savesInBatch_ = 0;
};

// What SQLite may leave beside a database file.
void RemoveWithSideFiles(const QString& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        QFile::remove(path + QLatin1String(suffix));
    }
}

bool WriteSchema(const QString& path, QString* error) {
    const QString connectionName = NewConnectionName();
    bool written = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(path);
        if (!db.open()) {
            *error = db.lastError().text();
        } else {
            written = true;
            for (const QString& statement : SchemaStatements(kSqliteSchemaSql)) {
                QSqlQuery query(db);
                if (!query.exec(statement)) {
                    *error = query.lastError().text();
                    written = false;
                    break;
                }
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connectionName);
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
