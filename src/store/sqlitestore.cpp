// The customer store on SQLite, through SQLite's own C API: a run binds 14 values per notice, and
// binding them by position as UTF-8 costs a fraction of what a generic database layer adds. One
// connection per store; the insert statement is prepared once when the store opens, which also
// proves that the file is a customer database.
#include "store/sqlitestore_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringConverter>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <sqlite3.h>

#include <optional>

#include "customer/notopenstore.h"
#include "customer/uniqueindexes.h"
#include "store/schema.h"
#include "store/schemastatements_p.h"
#include "store/sqliteapi_p.h"
#include "store/sqlitesearch_p.h"

namespace Store {
namespace {

using namespace Customer;
using namespace Sqlite;

// How long a statement waits for another program's lock before it fails as busy.
constexpr int kBusyTimeoutMs = 5000;

QString InsertStatement() {
    QStringList marks;
    for (size_t i = 0; i < kCustomerFields.size(); ++i) {
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO Customer (%1) VALUES (%2)")
        .arg(ColumnList(), marks.join(u','));
}

// The table's unique indexes, by name, with a primary key that is the rowid (an INTEGER PRIMARY
// KEY column), which SQLite lists as no index.
std::vector<UniqueIndex> UniqueIndexes(sqlite3* db) {
    std::vector<UniqueIndex> indexes;
    bool primaryKeyListed = false;
    Statement list;
    Statement keys;
    if (!list.prepare(db, QStringLiteral("SELECT name, origin, partial FROM "
                                         "pragma_index_list('Customer') WHERE \"unique\" "
                                         "ORDER BY name")) ||
        !keys.prepare(db, QStringLiteral("SELECT cid, name FROM pragma_index_info(?1)"))) {
        return indexes;
    }
    while (sqlite3_step(list.get()) == SQLITE_ROW) {
        UniqueIndex index;
        index.name = ColumnValue(list.get(), 0).toString();
        index.partial = sqlite3_column_int(list.get(), 2) != 0;
        primaryKeyListed = primaryKeyListed || ColumnValue(list.get(), 1).toString() == u"pk";
        const QByteArray name = index.name.toUtf8();
        sqlite3_bind_text(keys.get(), 1, name.constData(), int(name.size()), SQLITE_STATIC);
        while (sqlite3_step(keys.get()) == SQLITE_ROW) {
            // -1 is the rowid, which a new row never shares; -2 an expression.
            const int column = sqlite3_column_int(keys.get(), 0);
            if (column >= 0) {
                index.columns.insert(ColumnValue(keys.get(), 1).toString());
            }
            index.expressions = index.expressions || column == -2;
        }
        sqlite3_reset(keys.get());
        indexes.push_back(index);
    }
    if (!primaryKeyListed) {
        Statement rowid;
        if (rowid.prepare(db, QStringLiteral("SELECT name FROM pragma_table_info('Customer') "
                                             "WHERE pk > 0"))) {
            UniqueIndex primaryKey;
            while (sqlite3_step(rowid.get()) == SQLITE_ROW) {
                primaryKey.columns.insert(ColumnValue(rowid.get(), 0).toString());
            }
            if (!primaryKey.columns.isEmpty()) {
                indexes.push_back(primaryKey);
            }
        }
    }
    return indexes;
}

QString IndexDescribed(const UniqueIndex& index) {
    QString text = index.name.isEmpty() ? QStringLiteral("the primary key")
                                        : QStringLiteral("the unique index \"%1\"").arg(index.name);
    QStringList columns(index.columns.cbegin(), index.columns.cend());
    columns.sort();
    if (index.expressions) {
        columns << QStringLiteral("an expression");
    }
    return columns.isEmpty() ? text : text + QStringLiteral(" over ") + columns.join(u", ");
}

// The unique key is what keeps a notice from being posted twice, so a table without one is not
// a customer table. A file that the programs did not make may have a key of its own, over
// other fields: its clashes were always its notices posted before. A writer also refuses a
// unique index that could take a new customer for one posted before, since the engine tells
// only that some unique index refused the row; reading needs no key.
bool CheckUniqueKey(sqlite3* db, Access access, QString* error) {
    const UniqueIndexCheck check =
        CheckUniqueIndexes(UniqueIndexes(db), KeySource::NoticeKeyOrTablesOwn);
    if (!check.hasKey) {
        *error = QStringLiteral("not a customer database: table Customer has no unique key");
        return false;
    }
    if (access == Access::ReadWrite && check.refused) {
        QStringList key = check.keyColumns;
        const QString last = key.takeLast();
        *error = QStringLiteral(
                     "not a customer database: %1 of table Customer would take a new "
                     "customer for one posted before; only the key over %2 may be "
                     "unique")
                     .arg(IndexDescribed(*check.refused),
                          key.isEmpty()
                              ? last
                              : key.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last);
        return false;
    }
    return true;
}

class SqliteStore final : public CustomerStore {
public:
    ~SqliteStore() override {
        insert_.reset();
        if (db_ != nullptr && sqlite3_db_readonly(db_, "main") == 0) {
            emptyTheLog();
        }
        sqlite3_close(db_);
    }

    bool open(const QString& path, Access access, QString* error) {
        if (access == Access::ReadWrite) {
            // mode=rw opens an existing file only: the store never creates the database.
            if (!connect(DatabaseUri(path, "?mode=rw"), SQLITE_OPEN_READWRITE, error)) {
                return false;
            }
            // SQLite opens a file it may not write for reading, and only the first write
            // would tell.
            if (sqlite3_db_readonly(db_, "main") == 1) {
                *error = QStringLiteral("the database %1 is read-only").arg(path);
                return false;
            }
            return proveCustomerTable(access, error);
        }
        db_ = ConnectForReading(
            path,
            [this, access](sqlite3* db, QString* why) {
                db_ = db;
                sqlite3_busy_timeout(db_, kBusyTimeoutMs);
                if (!proveCustomerTable(access, why)) {
                    insert_.reset();
                    return false;
                }
                return true;
            },
            error);
        return db_ != nullptr;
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

    StoreResult<qint64> rowCount() override {
        // Finished at once: an unfinished read keeps its snapshot and makes the next write fail
        // without waiting.
        Statement count;
        if (!count.prepare(db_, QStringLiteral("SELECT count(*) FROM Customer")) ||
            sqlite3_step(count.get()) != SQLITE_ROW) {
            return FailureOf(db_);
        }
        return qint64(sqlite3_column_int64(count.get(), 0));
    }

    StoreStatus ping() override {
        // Preparing reads the file's schema, so a file that is no longer a customer database
        // fails here; with no row asked for, none is read.
        Statement probe;
        if (!probe.prepare(db_, QStringLiteral("SELECT 1 FROM Customer LIMIT 0")) ||
            sqlite3_step(probe.get()) != SQLITE_DONE) {
            return FailureOf(db_);
        }
        return StoreStatus::success();
    }

    StoreStatus beginBatch() override {
        savesInBatch_ = 0;
        return execute("BEGIN IMMEDIATE");
    }

    BatchResult commitBatch() override {
        // The customers view's search table takes the batch's rows in the same commit.
        if (HasSearchTable(db_)) {
            const StoreStatus searchable = CatchUpSearchTable(db_);
            if (!searchable.ok()) {
                rollbackBatch();
                return {searchable, {}};
            }
        }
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
            ReadRow(rows.get(), 0, row);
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

    bool connect(const QByteArray& uri, int flags, QString* error) {
        db_ = Connect(uri, flags, error);
        if (db_ != nullptr) {
            sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        }
        return db_ != nullptr;
    }

    // The insert statement is prepared once here, which also proves that the file is a
    // customer database.
    bool proveCustomerTable(Access access, QString* error) {
        insert_.emplace();
        if (!insert_->prepare(db_, InsertStatement())) {
            // A file that cannot be read at all says nothing of what it holds.
            *error = (CannotRead(db_) ? QStringLiteral("cannot read the database: %1")
                                      : QStringLiteral("not a customer database: %1"))
                         .arg(Described(db_, "Unable to execute statement"));
            return false;
        }
        if (!CheckUniqueKey(db_, access, error)) {
            return false;
        }
        if (!RegisterSearchFunctions(db_)) {
            *error = Described(db_, "Unable to register a function");
            return false;
        }
        return true;
    }

    // Copies the log into the database file and cuts it to nothing, so that the file holds
    // every row and the log costs no room; readers go on meanwhile, reading the file. A reader
    // still on an older snapshot, or another writer, leaves the rest of the log for the next
    // checkpoint, without a wait: the log is part of the database until then.
    void emptyTheLog() {
        sqlite3_busy_timeout(db_, 0);
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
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

// A new empty file beside `target`, under a name of its own. QFile makes it with the mode that
// the umask leaves of 0666, as the user expects of a new file (a temporary file would be 0600).
bool ReserveNewFile(const QFileInfo& target, QFile& file) {
    constexpr int kTries = 100;
    for (int i = 0; i < kTries; ++i) {
        file.setFileName(target.absoluteDir().filePath(
            QStringLiteral(".%1.%2.part")
                .arg(target.fileName())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            return true;
        }
        if (!file.exists()) {
            return false;
        }
    }
    return false;
}

// What a user types to make the database at `path`: a path with characters that a shell reads
// is single-quoted, and one that starts with a dash comes after "--".
QString MakeDatabaseCommand(const QString& path) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:@%+,=-]+$"));
    QString quoted = path;
    if (!plain.match(path).hasMatch()) {
        quoted = u'\'' + quoted.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    }
    return QStringLiteral("postsw-cli makedb ") +
           (path.startsWith(u'-') ? QStringLiteral("-- ") : QString()) + quoted;
}

}  // namespace

std::unique_ptr<CustomerStore> OpenSqliteStore(const QString& path, Access access) {
    if (!QFileInfo(path).isFile()) {
        return std::make_unique<NotOpenStore>(NoDatabaseFile(path));
    }
    auto store = std::make_unique<SqliteStore>();
    QString reason;
    if (!store->open(path, access, &reason)) {
        return std::make_unique<NotOpenStore>(reason);
    }
    return store;
}

QString NoDatabaseFile(const QString& path) {
    return QStringLiteral("no database file %1; make one with: %2")
        .arg(path, MakeDatabaseCommand(QDir::toNativeSeparators(path)));
}

bool CreateSqliteDatabase(const QString& path, QString* error) {
    if (QFileInfo::exists(path)) {
        *error = QStringLiteral("%1 already exists; it is left as it is").arg(path);
        return false;
    }
    const QFileInfo target(path);
    QFile reserved;
    if (!ReserveNewFile(target, reserved)) {
        *error = QStringLiteral("cannot make a file in %1: %2")
                     .arg(QDir::toNativeSeparators(target.absolutePath()), reserved.errorString());
        return false;
    }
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
