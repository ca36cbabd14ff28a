/*
 * Gives SQLite the folded form of customer texts and keeps the table CustomerSearch level with
 * Customer. Two SQL functions do the folding inside the engine, so they must be registered on a
 * connection before it runs SQL built by FieldsHold or SearchTextsOf, or fills the table. Filling
 * goes by rowid: CatchUpSearchTable copies the rows above the highest one held, and
 * SearchTableIsWhole compares the highest keys of both tables.
 */
#include "store/sqlitesearch_p.h"

#include <QByteArray>
#include <QStringList>

#include "customer/customerquery.h"
#include "store/schema.h"
#include "store/schemastatements_p.h"
#include "store/sqliteapi_p.h"

namespace Store::Sqlite {

using namespace Customer;

namespace {

void SearchTextsFunction(sqlite3_context* context, int count, sqlite3_value** values) {
    QByteArray texts;
    for (int i = 0; i < count; ++i) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[i]));
        // The text is fetched before its length, since sqlite3_value_text may convert the value to
        // UTF-8 and the byte count must be of that form. A NULL gives length 0.
        AppendSearchText(texts, QByteArrayView(text, sqlite3_value_bytes(values[i])));
    }
    sqlite3_result_text(context, texts.constData(), int(texts.size()), SQLITE_TRANSIENT);
}

void SearchTextFunction(sqlite3_context* context, int, sqlite3_value** values) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const QByteArray compared = SearchText(QByteArrayView(text, sqlite3_value_bytes(values[0])));
    sqlite3_result_text(context, compared.constData(), int(compared.size()), SQLITE_TRANSIENT);
}

// FailureOf reads the connection's latest error, so no other call on `db` may come between.
StoreStatus Execute(sqlite3* db, const QString& sql) {
    return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK
               ? StoreStatus::success()
               : FailureOf(db);
}

}  // namespace

bool RegisterSearchFunctions(sqlite3* db) {
    // The argument count is fixed here, so SearchTextsOf has to list the same kSearchedFields.
    return sqlite3_create_function(db, "postsw_search_texts", int(kSearchedFields.size()),
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, SearchTextsFunction,
                                   nullptr, nullptr) == SQLITE_OK &&
           sqlite3_create_function(db, "postsw_search_text", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   nullptr, SearchTextFunction, nullptr, nullptr) == SQLITE_OK;
}

QString FieldsHold(const QString& prefix, const QString& needle) {
    QStringList holds;
    for (const size_t field : kSearchedFields) {
        holds << QStringLiteral("instr(postsw_search_text(%1%2), %3) > 0")
                     .arg(prefix, QLatin1String(kCustomerFields[field].name), needle);
    }
    // The parentheses keep the ORs together when a caller puts AND before them; without them,
    // totals would count finds outside its rowid range.
    return u'(' + holds.join(QStringLiteral(" OR ")) + u')';
}

QString SearchTextsOf(const QString& prefix) {
    QStringList columns;
    for (const size_t field : kSearchedFields) {
        columns << prefix + QLatin1String(kCustomerFields[field].name);
    }
    return QStringLiteral("postsw_search_texts(%1)").arg(columns.join(u','));
}

bool HasSearchTable(sqlite3* db) {
    Statement found;
    return found.prepare(db, QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' "
                                            "AND name = 'CustomerSearch'")) &&
           sqlite3_step(found.get()) == SQLITE_ROW;
}

StoreStatus MakeSearchTable(sqlite3* db) {
    // BEGIN fails inside an open transaction, so the caller must not have one.
    StoreStatus status = Execute(db, QStringLiteral("BEGIN IMMEDIATE"));
    if (!status.ok()) {
        return status;
    }
    // As the schema file makes it in a new database.
    for (const QString& statement : SchemaStatements(kSqliteSchemaSql)) {
        if (status.ok() && statement.contains(QLatin1String("TABLE CustomerSearch"))) {
            status = Execute(db, statement);
        }
    }
    if (status.ok()) {
        status = CatchUpSearchTable(db);
    }
    const StoreStatus ended =
        Execute(db, status.ok() ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    // The first failure is returned, not the outcome of the rollback after it.
    return status.ok() ? ended : status;
}

StoreStatus CatchUpSearchTable(sqlite3* db) {
    // With 40 as the highest key held, rows 41 and up are added. An empty table gives NULL, which
    // no rowid exceeds, hence the 0.
    return Execute(db, QStringLiteral("INSERT INTO CustomerSearch SELECT c.rowid, %1, "
                                      "c.Number_copies, c.Fee, c.Handling FROM Customer c WHERE "
                                      "c.rowid > coalesce((SELECT max(Customer) FROM "
                                      "CustomerSearch), 0) ORDER BY c.rowid")
                           .arg(SearchTextsOf(QStringLiteral("c."))));
}

bool SearchTableIsWhole(sqlite3* db) {
    Statement whole;
    // IS makes two empty tables equal, where = would give NULL.
    return whole.prepare(db, QStringLiteral("SELECT (SELECT max(rowid) FROM Customer) IS "
                                            "(SELECT max(Customer) FROM CustomerSearch)")) &&
           sqlite3_step(whole.get()) == SQLITE_ROW && sqlite3_column_int(whole.get(), 0) == 1;
}

}  // namespace Store::Sqlite
