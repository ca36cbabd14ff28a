// The customer store on SQLite. One connection per store; the insert statement is prepared once
// when the store opens, which also proves that the file is a customer database.
#include "posting/sqlitecustomerstore.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <algorithm>

#include "posting/schema.h"

namespace Posting {
namespace {

// Positions in kCustomerFields of the fields that are not text. They must follow that array's
// order, since addRow() and FieldTakes() go by them.
constexpr int kNumberCopiesField = 11;
constexpr int kFeeField = 12;
constexpr int kHandlingField = 13;

// SQLite's result codes that the store tells apart.
constexpr int kSqliteError = 1;
constexpr int kSqliteConstraint = 19;  // primary code of every constraint failure
constexpr int kSqliteConstraintPrimaryKey = 1555;
constexpr int kSqliteConstraintUnique = 2067;

// Qt keeps connections in one table for the whole process, and adding a name again replaces the
// connection that had it. The atomic counter gives each store its own name, even across threads.
QString NewConnectionName() {
    static QAtomicInteger<int> counter;
    return QStringLiteral("postsw-store-%1").arg(counter.fetchAndAddRelaxed(1));
}

StoreStatus FailureOf(const QSqlError& error) {
    bool isNumber = false;
    int code = error.nativeErrorCode().toInt(&isNumber);
    // An error without a usable number still gets a failure code, the general one.
    if (!isNumber || code == 0) {
        code = kSqliteError;
    }
    // Both kinds of key collision become one code, so callers need not know whether a primary key
    // or another unique index was hit. Other constraint failures keep their own code.
    if (code == kSqliteConstraintUnique || code == kSqliteConstraintPrimaryKey) {
        code = kErrDuplicateKey;
    }
    QString message = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return StoreStatus::failure(code, message);
}

bool IsRowLevelFailure(const QSqlError& error) {
    // The low byte of an extended code is its primary code: 1555 is 6 * 256 + 19 and 2067 is 8 *
    // 256 + 19, so both give 19.
    return (error.nativeErrorCode().toInt() & 0xff) == kSqliteConstraint;
}

int FieldIndex(QAnyStringView name) {
    for (int i = 0; i < int(kCustomerFields.size()); ++i) {
        if (name == QLatin1String(kCustomerFields[i])) {
            return i;
        }
    }
    return -1;
}

// The value must hold exactly the field's type, as nothing is converted: the text "5" is refused
// for a fee.
bool FieldTakes(int index, const FieldValue& value) {
    if (index == kNumberCopiesField) {
        return std::holds_alternative<qint16>(value);
    }
    if (index == kFeeField || index == kHandlingField) {
        return std::holds_alternative<Currency>(value);
    }
    return std::holds_alternative<QString>(value);
}

// A text is bound as a text even when empty: a null would never collide in the unique key.
QVariant BindableValue(const FieldValue& value) {
    if (const auto* text = std::get_if<QString>(&value)) {
        return text->isEmpty() ? QVariant(QStringLiteral("")) : QVariant(*text);
    }
    if (const auto* number = std::get_if<qint16>(&value)) {
        return QVariant(int(*number));
    }
    // Amounts are stored as whole ten-thousandths, so 12.5 is bound as 125000 and stays exact.
    return QVariant(std::get<Currency>(value).tenThousandths);
}

// Each value is bound by its field's name: Qt SQL spells out a text key for every value bound
// by position, which cost more than the engine's whole insert.
const std::array<QString, kCustomerFields.size()>& Placeholders() {
    // Built on the first call and shared by all later ones, in the order of kCustomerFields, so
    // that an index means the same field in both.
    static const std::array<QString, kCustomerFields.size()> placeholders = [] {
        std::array<QString, kCustomerFields.size()> marks;
        for (size_t i = 0; i < marks.size(); ++i) {
            marks[i] = u':' + QLatin1String(kCustomerFields[i]);
        }
        return marks;
    }();
    return placeholders;
}

QString InsertStatement() {
    QStringList names;
    QStringList marks;
    for (size_t i = 0; i < kCustomerFields.size(); ++i) {
        names << QLatin1String(kCustomerFields[i]);
        marks << Placeholders()[i];
    }
    return QStringLiteral("INSERT INTO Customer (%1) VALUES (%2)")
        .arg(names.join(u','), marks.join(u','));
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
            // Column 2 of the list tells whether the index is unique, column 4 whether it is
            // partial. A partial index covers only some rows and could let a duplicate through, so
            // it does not count.
            if (list.value(2).toInt() == 1 && list.value(4).toInt() == 0) {
                uniqueIndexes << list.value(1).toString();
            }
        }
    }
    for (const QString& index : uniqueIndexes) {
        QSqlQuery info(db);
        // The index name goes into the statement as a quoted identifier, so a quote inside it is
        // doubled: a"b becomes "a""b".
        if (!info.exec(QStringLiteral("PRAGMA index_info(\"%1\")")
                           .arg(QString(index).replace(u'"', QStringLiteral("\"\""))))) {
            continue;
        }
        bool allCustomerFields = true;
        int columns = 0;
        while (info.next()) {
            ++columns;
            // A key over a column that the insert does not fill, such as a running number, would
            // differ for every row and stop no duplicate. An indexed expression has no column name
            // and fails here as well.
            allCustomerFields = allCustomerFields && FieldIndex(info.value(2).toString()) >= 0;
        }
        // The flag starts as true, so an index that listed no columns has to be ruled out by the
        // count.
        if (columns > 0 && allCustomerFields) {
            return true;
        }
    }
    return false;
}

// Holds one connection and one pending row. The caller fills the row with addRow() and setField(),
// and saveRow() binds all of it to the prepared insert. Between beginBatch() and commitBatch() the
// saves share a transaction; outside a batch each one commits by itself. open() must have
// succeeded before anything is saved or counted.
class SqliteCustomerStore final : public CustomerStore {
public:
    SqliteCustomerStore() : connectionName_(NewConnectionName()) { addRow(); }

    ~SqliteCustomerStore() override {
        // The prepared query refers to the connection, so it has to go first: Qt requires that no
        // query is left when a connection is removed.
        insert_.reset();
        QSqlDatabase::database(connectionName_, false).close();
        QSqlDatabase::removeDatabase(connectionName_);
    }

    // Needs a non-null `error`. After a false return the store is only fit to be destroyed.
    bool open(const QString& path, QString* error) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
        // mode=rw opens an existing file only: the store never creates the database.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
        // The path is fully encoded because it becomes part of a URI: a "?" in a file name turns
        // into "%3F" and does not start the options early.
        db.setDatabaseName(
            QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
            QStringLiteral("?mode=rw"));
        if (!db.open()) {
            *error = db.lastError().text();
            return false;
        }
        insert_.emplace(db);
        // Preparing fails when the table or one of the columns is missing, but it says nothing
        // about indexes, which is why the key is checked separately.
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

    // Every field gets a value of its own type, so a field that is never set is saved as an empty
    // text or a zero. saveRow() leaves the row as it was, so without this call the next row would
    // inherit the old values.
    void addRow() override {
        pending_.fill(QString());
        pending_[kNumberCopiesField] = qint16(0);
        pending_[kFeeField] = Currency{};
        pending_[kHandlingField] = Currency{};
    }

    StoreStatus setField(QAnyStringView name, const FieldValue& value) override {
        // The name is looked up first because its index picks the type to check and the place to
        // write. A refused call leaves the pending row unchanged.
        const int index = FieldIndex(name);
        if (index < 0) {
            return StoreStatus::failure(
                kErrNoSuchField,
                QStringLiteral("no field %1 in table Customer").arg(name.toString()));
        }
        if (!FieldTakes(index, value)) {
            return StoreStatus::failure(
                kErrTypeMismatch,
                QStringLiteral("field %1 cannot take that value").arg(name.toString()));
        }
        pending_[index] = value;
        return StoreStatus::success();
    }

    StoreStatus saveRow() override {
        // Once a batch is lost, its remaining saves return the same failure without reaching the
        // engine. If the third of 500 saves meets a full disk, the other 497 fail too.
        if (!batchFailure_.ok()) {
            return batchFailure_;
        }
        for (int i = 0; i < int(pending_.size()); ++i) {
            insert_->bindValue(Placeholders()[i], BindableValue(pending_[i]));
        }
        if (insert_->exec()) {
            return StoreStatus::success();
        }
        const QSqlError error = insert_->lastError();
        StoreStatus failure = FailureOf(error);
        // Anything but a constraint may have ended the engine's transaction: the whole batch is
        // then lost, and its later saves must not be committed on their own.
        if (inBatch_ && !IsRowLevelFailure(error)) {
            batchFailure_ = failure;
        }
        return failure;
    }

    std::optional<qint64> rowCount() override {
        // This is the store's own connection, so a count taken inside a batch includes the rows
        // not yet committed.
        QSqlQuery count(QSqlDatabase::database(connectionName_, false));
        if (!count.exec(QStringLiteral("SELECT count(*) FROM Customer")) || !count.next()) {
            return std::nullopt;
        }
        const qint64 rows = count.value(0).toLongLong();
        // An unfinished read keeps its snapshot and makes the next write fail without waiting.
        count.finish();
        return rows;
    }

    StoreStatus beginBatch() override {
        inBatch_ = true;
        // IMMEDIATE takes the write lock now, so waiting for another writer, up to the 5000 ms
        // busy timeout, happens here and not at the first insert. A failure is kept: without a
        // transaction each later save would commit on its own, and saveRow() refuses them because
        // of it.
        batchFailure_ = execute(QStringLiteral("BEGIN IMMEDIATE"));
        return batchFailure_;
    }

    StoreStatus commitBatch() override {
        StoreStatus status = batchFailure_.ok() ? execute(QStringLiteral("COMMIT")) : batchFailure_;
        // A commit that fails, for example because the database is busy, can leave the transaction
        // open, and the next BEGIN would then fail. After a failed BEGIN there is nothing to roll
        // back, so the result of this statement is ignored.
        if (!status.ok()) {
            execute(QStringLiteral("ROLLBACK"));
        }
        inBatch_ = false;
        // The failure belongs to this batch alone. Left in place, it would block saves made
        // outside a batch.
        batchFailure_ = StoreStatus::success();
        return status;
    }

private:
    StoreStatus execute(const QString& statement) {
        QSqlQuery query(QSqlDatabase::database(connectionName_, false));
        if (!query.exec(statement)) {
            return FailureOf(query.lastError());
        }
        return StoreStatus::success();
    }

    QString connectionName_;
    // Empty until open() has a connection to prepare it on, and reset before that connection is
    // removed.
    std::optional<QSqlQuery> insert_;
    std::array<FieldValue, kCustomerFields.size()> pending_{};
    bool inBatch_ = false;
    // The failure that lost the current batch, or success while it can still be committed.
    StoreStatus batchFailure_;
};

// The schema as single statements, comments removed.
QStringList SchemaStatements() {
    // Qt's SQLite driver runs one statement per call, so the script has to be cut up. Comments go
    // first, because a semicolon inside one would split a statement. The cutting knows no quotes:
    // the schema must not have "--" or ";" inside a literal or a trigger body.
    QStringList lines = QString::fromUtf8(kCustomerSchemaSql).split(u'\n');
    for (QString& line : lines) {
        const qsizetype comment = line.indexOf(QStringLiteral("--"));
        if (comment >= 0) {
            line.truncate(comment);
        }
    }
    QStringList statements;
    for (const QString& statement : lines.join(u'\n').split(u';')) {
        if (!statement.trimmed().isEmpty()) {
            statements << statement.trimmed();
        }
    }
    return statements;
}

}  // namespace

// Returns null on failure. `error` may be null here; otherwise it is emptied on success.
std::unique_ptr<CustomerStore> OpenCustomerStore(const QString& path, QString* error) {
    QString reason;
    std::unique_ptr<CustomerStore> opened;
    if (!QFileInfo(path).isFile()) {
        reason = QStringLiteral("no database file %1").arg(path);
    } else {
        auto store = std::make_unique<SqliteCustomerStore>();
        // A store that fails to open is destroyed at the end of this branch, which also removes
        // its connection.
        if (store->open(path, &reason)) {
            opened = std::move(store);
        }
    }
    if (error != nullptr) {
        *error = opened ? QString() : reason;
    }
    return opened;
}

// Unlike OpenCustomerStore, this needs a non-null `error`, and leaves it untouched on success.
bool CreateCustomerDatabase(const QString& path, QString* error) {
    if (QFileInfo::exists(path)) {
        *error = QStringLiteral("%1 already exists; it is left as it is").arg(path);
        return false;
    }
    const QString connectionName = NewConnectionName();
    bool created = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        // A plain path without mode=rw lets SQLite create the missing file.
        db.setDatabaseName(path);
        if (!db.open()) {
            *error = db.lastError().text();
        } else {
            created = true;
            for (const QString& statement : SchemaStatements()) {
                QSqlQuery query(db);
                if (!query.exec(statement)) {
                    *error = query.lastError().text();
                    created = false;
                    break;
                }
            }
            db.close();
        }
    }
    // The block above has ended by now, so no database handle or query still uses the connection.
    QSqlDatabase::removeDatabase(connectionName);
    if (!created) {
        // A half-made file would make the next attempt fail as already existing. The connection is
        // closed before this, since some platforms refuse to delete an open file.
        QFile::remove(path);
    }
    return created;
}

}  // namespace Posting
