// The customers view on SQLite. Searches and their sums read the search table when it holds
// every customer, and each customer's own texts when it does not (a file that may only be read,
// or a table that another program is writing to): the two find the same rows.
#include "store/sqlitequery_p.h"

#include <QFileInfo>

#include <QThread>

#include <algorithm>
#include <limits>
#include <thread>

#include "customer/notopenquery.h"
#include "store/querysql_p.h"
#include "store/sqliteapi_p.h"
#include "store/sqlitesearch_p.h"
#include "store/sqlitestore_p.h"

namespace Store {
namespace {

using namespace Customer;
using namespace Sqlite;

QString Column(const char* field) {
    return QStringLiteral("c.") + QLatin1String(field);
}

QString Parameter(int number) {
    return QStringLiteral("?%1").arg(number);
}

const QueryDialect kDialect{Column, QStringLiteral("c.rowid"), QString(), Parameter};
// Newest first through the search table: the order is the search table's own key.
const QueryDialect kSearchLedDialect{Column, QStringLiteral("s.Customer"), QString(), Parameter};

// The search text is parameter 1 of every query that searches.
constexpr int kSearchParameter = 1;

class SqliteQuery final : public CustomerQuery {
public:
    ~SqliteQuery() override {
        for (sqlite3* reader : readers_) {
            sqlite3_close(reader);
        }
        sqlite3_close(db_);
    }

    StoreStatus open(const QString& path) {
        // The view reads; it writes only the search table, where the file may be written.
        QString error;
        db_ = Connect(DatabaseUri(path, "?mode=rw"), SQLITE_OPEN_READWRITE, &error);
        writable_ =
            db_ != nullptr && sqlite3_db_readonly(db_, "main") == 0 && proveCustomers(db_, &error);
        if (!writable_) {
            sqlite3_close(db_);
            db_ = ConnectForReading(path, &SqliteQuery::proveCustomers, &error);
        }
        if (db_ == nullptr) {
            return StoreStatus::failure(StoreError::NotOpen, error);
        }
        readOnlyUri_ = DatabaseUri(path, "?mode=ro");
        return StoreStatus::success();
    }

    StoreStatus openStatus() const override { return StoreStatus::success(); }

    StoreStatus page(const CustomerView& view, const PageStart& start, int limit,
                     std::vector<ListedCustomer>* rows) override {
        rows->clear();
        const QByteArray needle = SearchFolded(view.search.toUtf8());
        const bool indexed = searchTableServes(needle);
        const bool searchLeads = !needle.isEmpty() && indexed && view.sortField < 0;
        const PageOrder order =
            OrderOf(searchLeads ? kSearchLedDialect : kDialect, view, start, kSearchParameter + 1);
        QStringList conditions;
        QString source = QStringLiteral("Customer c");
        if (!needle.isEmpty()) {
            if (searchLeads) {
                // Newest first, the search table leads: the page ends after `limit` finds.
                source = QStringLiteral(
                    "CustomerSearch s CROSS JOIN Customer c ON c.rowid = "
                    "s.Customer");
                conditions << QStringLiteral("instr(s.Texts, ?1) > 0");
            } else {
                conditions << matching(indexed);
            }
        }
        if (!order.anchored.isEmpty()) {
            conditions << order.anchored;
        }
        const QString sql = PageQuery(ColumnList(QStringLiteral("c.")), source, conditions, order,
                                      start, limit, kDialect);
        Statement select;
        if (!select.prepare(db_, sql)) {
            return FailureOf(db_);
        }
        bindSearch(select, needle);
        if (!order.anchored.isEmpty()) {
            int next = kSearchParameter + 1;
            if (view.sortField >= 0) {
                bindValue(select, next++, SortValue(start.anchor.row, view.sortField));
            }
            sqlite3_bind_int64(select.get(), next, start.anchor.posted);
        }
        int stepped = SQLITE_DONE;
        while ((stepped = sqlite3_step(select.get())) == SQLITE_ROW) {
            ListedCustomer listed;
            ReadRow(select.get(), 0, listed.row);
            listed.posted = sqlite3_column_int64(select.get(), int(kCustomerFields.size()));
            rows->push_back(std::move(listed));
        }
        if (stepped != SQLITE_DONE) {
            return FailureOf(db_);
        }
        if (order.backwards) {
            std::reverse(rows->begin(), rows->end());
        }
        return StoreStatus::success();
    }

    // A million rows take a few hundred milliseconds to add up on one core, more than a key in
    // the search field may cost; so the rows are split by their rowid into ranges that readers
    // of their own add up at once.
    StoreStatus totals(const QString& search, CustomerTotals* totals) override {
        const QByteArray needle = SearchFolded(search.toUtf8());
        QString sql;
        if (searchTableServes(needle)) {
            sql = QStringLiteral(
                      "SELECT count(*), sum(Number_copies), sum(Fee), sum(Handling) FROM "
                      "CustomerSearch WHERE Customer BETWEEN ?2 AND ?3") +
                  (needle.isEmpty() ? QString() : QStringLiteral(" AND instr(Texts, ?1) > 0"));
        } else {
            sql = QStringLiteral(
                      "SELECT count(*), sum(c.Number_copies), sum(c.Fee), sum(c.Handling) FROM "
                      "Customer c WHERE c.rowid BETWEEN ?2 AND ?3") +
                  (needle.isEmpty() ? QString() : QStringLiteral(" AND ") + matching(false));
        }
        Statement last;
        if (!last.prepare(db_, QStringLiteral("SELECT max(rowid) FROM Customer")) ||
            sqlite3_step(last.get()) != SQLITE_ROW) {
            return FailureOf(db_);
        }
        const qint64 lastRow = sqlite3_column_int64(last.get(), 0);
        const std::vector<sqlite3*> readers = readersFor(lastRow);
        const qint64 step = lastRow / qint64(readers.size()) + 1;
        std::vector<CustomerTotals> parts(readers.size());
        std::vector<StoreStatus> read(readers.size());
        const auto add = [&](size_t part) {
            const qint64 from =
                part == 0 ? std::numeric_limits<qint64>::min() : qint64(part) * step;
            const qint64 to = part + 1 == readers.size() ? std::numeric_limits<qint64>::max()
                                                         : qint64(part + 1) * step - 1;
            read[part] = AddUp(readers[part], sql, needle, from, to, &parts[part]);
        };
        std::vector<std::thread> others;
        for (size_t part = 1; part < readers.size(); ++part) {
            others.emplace_back(add, part);
        }
        add(0);
        for (std::thread& other : others) {
            other.join();
        }
        *totals = {};
        for (size_t part = 0; part < readers.size(); ++part) {
            if (!read[part].ok()) {
                return read[part];
            }
            totals->customers += parts[part].customers;
            totals->copies += parts[part].copies;
            totals->fee.tenThousandths += parts[part].fee.tenThousandths;
            totals->handling.tenThousandths += parts[part].handling.tenThousandths;
        }
        return StoreStatus::success();
    }

    StoreStatus groups(const QString& search, int groupField,
                       std::vector<GroupTotals>* groups) override {
        groups->clear();
        const QByteArray needle = SearchFolded(search.toUtf8());
        const QString group =
            QStringLiteral("trim(%1)").arg(Column(kCustomerFields[size_t(groupField)].name));
        const QString sql =
            QStringLiteral(
                "SELECT count(*), sum(c.Number_copies), sum(c.Fee), sum(c.Handling), "
                "%1 FROM Customer c %2 GROUP BY %1 ORDER BY %1")
                .arg(group, needle.isEmpty()
                                ? QString()
                                : QStringLiteral("WHERE ") + matching(searchTableServes(needle)));
        Statement select;
        if (!select.prepare(db_, sql)) {
            return FailureOf(db_);
        }
        bindSearch(select, needle);
        int stepped = SQLITE_DONE;
        while ((stepped = sqlite3_step(select.get())) == SQLITE_ROW) {
            groups->push_back({ColumnValue(select.get(), 4).toString(), TotalsAt(select.get(), 0)});
        }
        return stepped == SQLITE_DONE ? StoreStatus::success() : FailureOf(db_);
    }

private:
    // A table Customer with the fields, and the search's functions.
    static bool proveCustomers(sqlite3* db, QString* error) {
        Statement check;
        if (!check.prepare(db,
                           QStringLiteral("SELECT %1 FROM Customer LIMIT 0").arg(ColumnList()))) {
            *error = (CannotRead(db) ? QStringLiteral("cannot read the database: %1")
                                     : QStringLiteral("not a customer database: %1"))
                         .arg(Described(db, "Unable to execute statement"));
            return false;
        }
        if (!RegisterSearchFunctions(db)) {
            *error = Described(db, "Unable to register a function");
            return false;
        }
        return true;
    }

    static StoreStatus AddUp(sqlite3* db, const QString& sql, const QByteArray& needle, qint64 from,
                             qint64 to, CustomerTotals* totals) {
        Statement select;
        if (!select.prepare(db, sql)) {
            return FailureOf(db);
        }
        bindSearch(select, needle);
        sqlite3_bind_int64(select.get(), 2, from);
        sqlite3_bind_int64(select.get(), 3, to);
        if (sqlite3_step(select.get()) != SQLITE_ROW) {
            return FailureOf(db);
        }
        *totals = TotalsAt(select.get(), 0);
        return StoreStatus::success();
    }

    // The connections that add up rows up to `lastRow`: this one alone for a small table, else
    // readers of their own, one per core up to a few, opened once. Where a reader cannot be
    // opened, fewer add up.
    std::vector<sqlite3*> readersFor(qint64 lastRow) {
        constexpr qint64 kRowsPerReader = 100000;
        constexpr int kMostReaders = 8;
        const qint64 wanted =
            std::min<qint64>({lastRow / kRowsPerReader, kMostReaders, QThread::idealThreadCount()});
        // A file that may only be read may want an immutable reading, which one connection
        // does as well.
        while (writable_ && qint64(readers_.size()) < wanted) {
            QString error;
            sqlite3* reader = Connect(readOnlyUri_, SQLITE_OPEN_READONLY, &error);
            if (reader == nullptr || !RegisterSearchFunctions(reader)) {
                sqlite3_close(reader);
                break;
            }
            // A reader passes over its range once: the system's file cache serves it as well
            // as a cache of its own would.
            sqlite3_exec(reader, "PRAGMA cache_size = -256", nullptr, nullptr, nullptr);
            readers_.push_back(reader);
        }
        if (wanted < 2 || readers_.size() < 2) {
            return {db_};
        }
        return {readers_.begin(), readers_.begin() + std::min<qint64>(wanted, readers_.size())};
    }

    static CustomerTotals TotalsAt(sqlite3_stmt* statement, int first) {
        return {sqlite3_column_int64(statement, first), sqlite3_column_int64(statement, first + 1),
                Currency{sqlite3_column_int64(statement, first + 2)},
                Currency{sqlite3_column_int64(statement, first + 3)}};
    }

    // The rows of Customer c that the search text finds.
    static QString matching(bool indexed) {
        if (indexed) {
            return QStringLiteral(
                "c.rowid IN (SELECT Customer FROM CustomerSearch WHERE "
                "instr(Texts, ?1) > 0)");
        }
        return FieldsHold(QStringLiteral("c."), QStringLiteral("?1"));
    }

    // Whether the search table can answer for `needle`: it holds every customer, after the
    // customers that others posted are added when the file may be written. A search text that
    // holds the separator could match across two fields there.
    bool searchTableServes(const QByteArray& needle) {
        if (needle.contains(kSearchSeparator)) {
            return false;
        }
        if (!HasSearchTable(db_)) {
            return writable_ && MakeSearchTable(db_).ok();
        }
        if (SearchTableIsWhole(db_)) {
            return true;
        }
        // Another program's write lock is not waited for: this search reads the texts
        // themselves instead.
        return writable_ &&
               sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK &&
               finish(CatchUpSearchTable(db_).ok());
    }

    bool finish(bool caughtUp) {
        return sqlite3_exec(db_, caughtUp ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) ==
                   SQLITE_OK &&
               caughtUp;
    }

    static void bindSearch(Statement& statement, const QByteArray& needle) {
        if (!needle.isEmpty()) {
            sqlite3_bind_text(statement.get(), kSearchParameter, needle.constData(),
                              int(needle.size()), SQLITE_TRANSIENT);
        }
    }

    static void bindValue(Statement& statement, int position, const FieldValue& value) {
        if (const auto* text = std::get_if<QString>(&value)) {
            const QByteArray utf8 = text->toUtf8();
            sqlite3_bind_text(statement.get(), position, utf8.constData(), int(utf8.size()),
                              SQLITE_TRANSIENT);
        } else if (const auto* copies = std::get_if<qint16>(&value)) {
            sqlite3_bind_int(statement.get(), position, *copies);
        } else {
            sqlite3_bind_int64(statement.get(), position, std::get<Currency>(value).tenThousandths);
        }
    }

    sqlite3* db_ = nullptr;
    bool writable_ = false;
    QByteArray readOnlyUri_;
    std::vector<sqlite3*> readers_;
};

}  // namespace

std::unique_ptr<CustomerQuery> OpenSqliteQuery(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        return std::make_unique<NotOpenQuery>(NoDatabaseFile(path));
    }
    auto query = std::make_unique<SqliteQuery>();
    const StoreStatus opened = query->open(path);
    if (!opened.ok()) {
        return std::make_unique<NotOpenQuery>(
            opened.error == StoreError::NotOpen ? opened.message : opened.describe());
    }
    return query;
}

}  // namespace Store
