// The customers view on a PostgreSQL server. The search table "CustomerSearch" holds each
// customer's searched texts, lower-cased by the server, and its copies and amounts; a trigger
// on "Customer" fills it for every writer, this program's older versions and other tools
// included. A role that may not make it searches the texts of "Customer" themselves, which
// finds the same rows, more slowly.
#include "store/postgresquery_p.h"

#include <QStringList>

#include <algorithm>

#include "customer/notopenquery.h"
#include "store/pgrows_p.h"
#include "store/pgsession_p.h"
#include "store/querysql_p.h"

namespace Store {
namespace {

using namespace Customer;

QString Column(const char* field) {
    return QStringLiteral("c.") + PgQuoted(field);
}

QString Parameter(int number) {
    return QStringLiteral("$%1").arg(number);
}

const QueryDialect kDialect{Column, QStringLiteral("c.\"Posted\""),
                            QStringLiteral(" COLLATE \"C\""), Parameter};

const QueryDialect kSearchLedDialect{Column, QStringLiteral("s.\"Posted\""),
                                     QStringLiteral(" COLLATE \"C\""), Parameter};

// The search text is parameter 1 of every query that searches.
constexpr int kSearchParameter = 1;

// One field as a search compares it: without its leading blanks, lower-cased by Unicode's
// rules whatever the database's own collation (ICU's root collation, where the server has ICU).
QString SearchTextOf(const QString& column, const QString& collation) {
    return QStringLiteral("lower(ltrim(%1) COLLATE %2)").arg(column, collation);
}

// The search table's texts of a row: each field as a search compares it, then the separator.
QString SearchTextsOf(const QString& prefix, const QString& collation) {
    QStringList parts;
    for (const size_t field : kSearchedFields) {
        parts << SearchTextOf(prefix + PgQuoted(kCustomerFields[field].name), collation)
              << QStringLiteral("chr(%1)").arg(int(kSearchSeparator));
    }
    return QStringLiteral("concat(%1)").arg(parts.join(QStringLiteral(", ")));
}

QString Needle(const QString& collation) {
    return QStringLiteral("lower($%1::text COLLATE %2)").arg(kSearchParameter).arg(collation);
}

QByteArray ParameterText(const FieldValue& value) {
    if (const auto* text = std::get_if<QString>(&value)) {
        return text->toUtf8();
    }
    if (const auto* copies = std::get_if<qint16>(&value)) {
        return QByteArray::number(*copies);
    }
    return DecimalText(std::get<Currency>(value));
}

CustomerTotals TotalsAt(const PGresult* result, int r, int first) {
    return {QByteArray(PQgetvalue(result, r, first)).toLongLong(),
            QByteArray(PQgetvalue(result, r, first + 1)).toLongLong(),
            PgCurrency(PQgetvalue(result, r, first + 2)),
            PgCurrency(PQgetvalue(result, r, first + 3))};
}

const char kTotals[] =
    "count(*), coalesce(sum(%1\"Number_copies\"), 0), coalesce(sum(%1\"Fee\"), 0)::text, "
    "coalesce(sum(%1\"Handling\"), 0)::text";

class PostgresQuery final : public CustomerQuery {
public:
    explicit PostgresQuery(const QString& uri) : session_(uri) {}

    StoreStatus open() {
        StoreStatus status = connect();
        if (!status.ok()) {
            return status;
        }
        const PgResult check =
            session_.exec(QStringLiteral("SELECT %1, c.\"Posted\" FROM \"Customer\" c LIMIT 0")
                              .arg(PgRowColumns(QStringLiteral("c.")))
                              .toUtf8()
                              .constData(),
                          {}, &status);
        if (!status.ok()) {
            return StoreStatus::failure(
                StoreError::NotOpen,
                QStringLiteral("not a customer database: %1").arg(status.describe()));
        }
        const PgResult icu = session_.exec(
            "SELECT EXISTS (SELECT 1 FROM pg_collation WHERE collname = 'und-x-icu'), "
            "to_regclass('\"CustomerSearch\"') IS NOT NULL, "
            "to_regclass('postsw_customer_posted') IS NOT NULL",
            {}, &status);
        if (!status.ok()) {
            return status;
        }
        collation_ = PQgetvalue(icu.get(), 0, 0)[0] == 't' ? QStringLiteral("\"und-x-icu\"")
                                                           : QStringLiteral("\"default\"");
        indexed_ = PQgetvalue(icu.get(), 0, 1)[0] == 't' || makeSearchTable();
        if (PQgetvalue(icu.get(), 0, 2)[0] != 't') {
            // The order of posting, which every page follows, read from an index instead of a
            // sort of every row; a role that may not make it reads more slowly.
            StoreStatus indexed;
            session_.exec(
                "CREATE INDEX IF NOT EXISTS postsw_customer_posted ON \"Customer\" "
                "(\"Posted\")",
                {}, &indexed);
        }
        return StoreStatus::success();
    }

    StoreStatus openStatus() const override { return StoreStatus::success(); }

    StoreStatus page(const CustomerView& view, const PageStart& start, int limit,
                     std::vector<ListedCustomer>* rows) override {
        rows->clear();
        std::vector<QByteArray> parameters;
        QStringList conditions;
        QString source = QStringLiteral("\"Customer\" c");
        // Newest first through the search table: the page ends after `limit` finds.
        const bool searchLeads =
            !view.search.isEmpty() && searchTableServes(view.search) && view.sortField < 0;
        if (!view.search.isEmpty()) {
            parameters.push_back(view.search.toUtf8());
            if (searchLeads) {
                source = QStringLiteral(
                    "\"CustomerSearch\" s JOIN \"Customer\" c ON c.\"Posted\" = s.\"Posted\"");
                conditions << QStringLiteral("strpos(s.\"Texts\", %1) > 0").arg(Needle(collation_));
            } else {
                conditions << matching(view.search);
            }
        }
        const QueryDialect& dialect = searchLeads ? kSearchLedDialect : kDialect;
        const PageOrder order = OrderOf(dialect, view, start, int(parameters.size()) + 1);
        if (!order.anchored.isEmpty()) {
            conditions << order.anchored;
            if (view.sortField >= 0) {
                parameters.push_back(ParameterText(SortValue(start.anchor.row, view.sortField)));
            }
            parameters.push_back(QByteArray::number(start.anchor.posted));
        }
        const QString sql = PageQuery(PgRowColumns(QStringLiteral("c.")), source, conditions, order,
                                      start, limit, dialect);
        StoreStatus status;
        const PgResult result = exec(sql, parameters, &status);
        if (!status.ok()) {
            return status;
        }
        for (int r = 0; r < PQntuples(result.get()); ++r) {
            ListedCustomer listed;
            ReadPgRow(result.get(), r, 0, listed.row);
            listed.posted =
                QByteArray(PQgetvalue(result.get(), r, int(kCustomerFields.size()))).toLongLong();
            rows->push_back(std::move(listed));
        }
        if (order.backwards) {
            std::reverse(rows->begin(), rows->end());
        }
        return status;
    }

    StoreStatus totals(const QString& search, CustomerTotals* totals) override {
        std::vector<QByteArray> parameters;
        QString sql;
        if (searchTableServes(search)) {
            sql = QStringLiteral("SELECT %1 FROM \"CustomerSearch\" c")
                      .arg(QLatin1String(kTotals).arg(QStringLiteral("c.")));
            if (!search.isEmpty()) {
                sql += QStringLiteral(" WHERE strpos(c.\"Texts\", %1) > 0").arg(Needle(collation_));
            }
        } else {
            sql = QStringLiteral("SELECT %1 FROM \"Customer\" c")
                      .arg(QLatin1String(kTotals).arg(QStringLiteral("c.")));
            if (!search.isEmpty()) {
                sql += QStringLiteral(" WHERE ") + matching(search);
            }
        }
        if (!search.isEmpty()) {
            parameters.push_back(search.toUtf8());
        }
        StoreStatus status;
        const PgResult result = exec(sql, parameters, &status);
        if (status.ok()) {
            *totals = TotalsAt(result.get(), 0, 0);
        }
        return status;
    }

    StoreStatus groups(const QString& search, int groupField,
                       std::vector<GroupTotals>* groups) override {
        groups->clear();
        std::vector<QByteArray> parameters;
        const QString group =
            QStringLiteral("btrim(%1)").arg(Column(kCustomerFields[size_t(groupField)].name));
        QString where;
        if (!search.isEmpty()) {
            parameters.push_back(search.toUtf8());
            where = QStringLiteral("WHERE ") + matching(search);
        }
        const QString sql =
            QStringLiteral(
                "SELECT %1, %2 FROM \"Customer\" c %3 GROUP BY %2 ORDER BY %2 COLLATE \"C\"")
                .arg(QLatin1String(kTotals).arg(QStringLiteral("c.")), group, where);
        StoreStatus status;
        const PgResult result = exec(sql, parameters, &status);
        if (!status.ok()) {
            return status;
        }
        for (int r = 0; r < PQntuples(result.get()); ++r) {
            groups->push_back(
                {QString::fromUtf8(PQgetvalue(result.get(), r, 4)), TotalsAt(result.get(), r, 0)});
        }
        return status;
    }

private:
    // The rows of "Customer" c that the search text, parameter 1, finds.
    QString matching(const QString& search) const {
        if (searchTableServes(search)) {
            return QStringLiteral(
                       "c.\"Posted\" IN (SELECT \"Posted\" FROM \"CustomerSearch\" "
                       "WHERE strpos(\"Texts\", %1) > 0)")
                .arg(Needle(collation_));
        }
        QStringList holds;
        for (const size_t field : kSearchedFields) {
            holds << QStringLiteral("strpos(%1, %2) > 0")
                         .arg(SearchTextOf(Column(kCustomerFields[field].name), collation_),
                              Needle(collation_));
        }
        return u'(' + holds.join(QStringLiteral(" OR ")) + u')';
    }

    // A search text that holds the separator could match across two fields in the search table.
    bool searchTableServes(const QString& search) const {
        return indexed_ && !search.contains(QLatin1Char(kSearchSeparator));
    }

    // Makes the search table and the trigger that keeps it, and fills it, in one transaction:
    // making the trigger holds every writer off "Customer" until the table is whole. The
    // trigger's function runs with its maker's rights, so that a role that posts needs no more
    // rights than before.
    bool makeSearchTable() {
        const QString texts = SearchTextsOf(QString(), collation_);
        const QStringList statements = {
            QStringLiteral("BEGIN"),
            QStringLiteral("CREATE TABLE \"CustomerSearch\" (\"Posted\" bigint PRIMARY KEY, "
                           "\"Texts\" text NOT NULL, \"Number_copies\" smallint NOT NULL, "
                           "\"Fee\" numeric(19,4) NOT NULL, \"Handling\" numeric(19,4) NOT NULL)"),
            QStringLiteral("CREATE FUNCTION postsw_customer_search() RETURNS trigger LANGUAGE "
                           "plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $body$ BEGIN "
                           "INSERT INTO \"CustomerSearch\" SELECT \"Posted\", %1, "
                           "\"Number_copies\", \"Fee\", \"Handling\" FROM postsw_added; RETURN "
                           "NULL; END $body$")
                .arg(texts),
            QStringLiteral("CREATE TRIGGER postsw_customer_search AFTER INSERT ON \"Customer\" "
                           "REFERENCING NEW TABLE AS postsw_added FOR EACH STATEMENT EXECUTE "
                           "FUNCTION postsw_customer_search()"),
            QStringLiteral("INSERT INTO \"CustomerSearch\" SELECT \"Posted\", %1, "
                           "\"Number_copies\", \"Fee\", \"Handling\" FROM \"Customer\"")
                .arg(texts),
            QStringLiteral("COMMIT"),
        };
        StoreStatus status;
        for (const QString& statement : statements) {
            session_.exec(statement.toUtf8().constData(), {}, &status);
            if (!status.ok()) {
                StoreStatus ended;
                session_.exec("ROLLBACK", {}, &ended);
                return false;
            }
        }
        return true;
    }

    // A search adds up every row that it finds at each key; the server may give it more of its
    // cores than its default of two.
    StoreStatus connect() {
        StoreStatus status = session_.connect();
        if (status.ok()) {
            session_.exec("SET max_parallel_workers_per_gather = 4", {}, &status);
        }
        return status;
    }

    PgResult exec(const QString& sql, const std::vector<QByteArray>& parameters,
                  StoreStatus* status) {
        // A connection that the server dropped while the window stood idle shows only when it
        // is used; every statement here can start over.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!session_.connected()) {
                *status = connect();
                if (!status->ok()) {
                    break;
                }
            }
            PgResult result = session_.exec(sql.toUtf8().constData(), parameters, status);
            if (status->ok() || session_.connected()) {
                return result;
            }
        }
        return PgResult(nullptr, &PQclear);
    }

    PgSession session_;
    QString collation_;
    bool indexed_ = false;
};

}  // namespace

std::unique_ptr<CustomerQuery> OpenPostgresQuery(const QString& uri) {
    auto query = std::make_unique<PostgresQuery>(uri);
    const StoreStatus opened = query->open();
    if (!opened.ok()) {
        return std::make_unique<NotOpenQuery>(
            opened.error == StoreError::NotOpen ? opened.message : opened.describe());
    }
    return query;
}

}  // namespace Store
