#include "store/postgrestable_p.h"

#include <QHash>
#include <QMap>

#include "customer/customerrow.h"
#include "customer/uniqueindexes.h"
#include "store/pgsession_p.h"

namespace Store {
namespace {

using Customer::StoreError;
using Customer::StoreStatus;

// Whether there is a table "Customer", and whether it records the order of posting in a column
// "Posted" that a sequence numbers.
constexpr char kTable[] =
    "SELECT to_regclass('\"Customer\"') IS NOT NULL,"
    "       CASE WHEN EXISTS (SELECT 1 FROM pg_attribute a"
    "                         WHERE a.attrelid = to_regclass('\"Customer\"')"
    "                         AND a.attname = 'Posted' AND NOT a.attisdropped)"
    "            THEN pg_get_serial_sequence('\"Customer\"', 'Posted') IS NOT NULL"
    "            ELSE false END";

// Each column with its type's name, its modifier (a numeric's precision and scale) and the type
// as the server writes it.
constexpr char kColumns[] =
    "SELECT a.attname, t.typname, a.atttypmod, format_type(a.atttypid, a.atttypmod)"
    "  FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid"
    " WHERE a.attrelid = to_regclass('\"Customer\"') AND a.attnum > 0 AND NOT a.attisdropped";

// Every index that makes rows unique (a unique key, a primary key, an exclusion constraint): one
// row per key column, whose name is null where the index has an expression; whether the index
// is a unique one, partial, or has expressions.
constexpr char kUniqueIndexes[] =
    "SELECT c.relname, i.indisunique, i.indpred IS NOT NULL, i.indexprs IS NOT NULL, a.attname"
    "  FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid"
    "  CROSS JOIN LATERAL unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, place)"
    "  LEFT JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum"
    " WHERE i.indrelid = to_regclass('\"Customer\"') AND (i.indisunique OR i.indisexclusion)"
    "   AND k.place <= i.indnkeyatts";

const QString kKeyColumns =
    QStringLiteral("\"Registration_ID\", \"Compuserve_ID\" and \"Program\"");

StoreStatus NotCustomer(const QString& why) {
    return StoreStatus::failure(StoreError::NotOpen,
                                QStringLiteral("not a customer database: ") + why);
}

QString Text(const PGresult* result, int row, int column) {
    return QString::fromUtf8(PQgetvalue(result, row, column));
}

struct Column {
    QString typeName;
    int modifier = -1;
    QString shown;
};

// A numeric's modifier holds its precision and scale, offset by 4; -1 leaves both free. The
// scale takes 11 bits, where a negative scale has its top bit set.
bool KeepsFourDecimals(int modifier) {
    const int scale = (modifier - 4) & 0x7ff;
    return modifier < 0 || (scale >= 4 && scale < 0x400);
}

// What `column` must be for the field's values to go in and come back as they are; empty when
// it is that.
QString NeededType(const Customer::CustomerField& field, const Column& column) {
    switch (field.kind) {
        case Customer::ValueKind::Copies:
            return column.typeName == QLatin1String("int2") ? QString()
                                                            : QStringLiteral("smallint");
        case Customer::ValueKind::Amount:
            return column.typeName == QLatin1String("numeric") && KeepsFourDecimals(column.modifier)
                       ? QString()
                       : QStringLiteral(
                             "numeric with four or more decimals, such as "
                             "numeric(19,4)");
        case Customer::ValueKind::Text:
            break;
    }
    return column.typeName == QLatin1String("text") || column.typeName == QLatin1String("varchar")
               ? QString()
               : QStringLiteral("text or varchar");
}

}  // namespace

StoreStatus CheckCustomerTable(PgSession& session, bool* recordsPostingOrder) {
    StoreStatus status;
    const std::vector<PgResult> results =
        session.pipeline({{kTable, {}}, {kColumns, {}}, {kUniqueIndexes, {}}}, &status);
    if (!status.ok()) {
        return status;
    }
    const PGresult* table = results[0].get();
    if (PQgetvalue(table, 0, 0)[0] != 't') {
        return NotCustomer(QStringLiteral("no table \"Customer\""));
    }
    QHash<QString, Column> columns;
    const PGresult* listed = results[1].get();
    for (int r = 0; r < PQntuples(listed); ++r) {
        columns.insert(Text(listed, r, 0),
                       {Text(listed, r, 1), Text(listed, r, 2).toInt(), Text(listed, r, 3)});
    }
    for (const Customer::CustomerField& field : Customer::kCustomerFields) {
        if (!columns.contains(QLatin1String(field.name))) {
            return NotCustomer(QStringLiteral("table \"Customer\" lacks the field \"%1\"")
                                   .arg(QLatin1String(field.name)));
        }
    }

    QMap<QString, Customer::UniqueIndex> byName;  // so that the first one named is always the same
    const PGresult* unique = results[2].get();
    for (int r = 0; r < PQntuples(unique); ++r) {
        Customer::UniqueIndex& index = byName[Text(unique, r, 0)];
        index.name = Text(unique, r, 0);
        index.exclusion = PQgetvalue(unique, r, 1)[0] != 't';
        index.partial = PQgetvalue(unique, r, 2)[0] == 't';
        index.expressions = PQgetvalue(unique, r, 3)[0] == 't';
        if (!PQgetisnull(unique, r, 4)) {
            index.columns.insert(Text(unique, r, 4));
        }
    }
    const std::vector<Customer::UniqueIndex> indexes(byName.cbegin(), byName.cend());
    const Customer::UniqueIndexCheck check =
        Customer::CheckUniqueIndexes(indexes, Customer::KeySource::NoticeKey);
    if (!check.hasKey) {
        return NotCustomer(
            QStringLiteral("table \"Customer\" has no unique key over %1").arg(kKeyColumns));
    }
    if (check.refused) {
        return NotCustomer(QStringLiteral("the unique index \"%1\" of table \"Customer\" "
                                          "would take a new customer for one posted before; "
                                          "only the key over %2 may be unique")
                               .arg(check.refused->name, kKeyColumns));
    }

    for (const Customer::CustomerField& field : Customer::kCustomerFields) {
        const Column& column = columns[QLatin1String(field.name)];
        const QString needed = NeededType(field, column);
        if (!needed.isEmpty()) {
            return NotCustomer(QStringLiteral("the column \"%1\" of table \"Customer\" is %2; "
                                              "it must be %3, so that every value is kept as "
                                              "it is")
                                   .arg(QLatin1String(field.name), column.shown, needed));
        }
    }
    *recordsPostingOrder = PQgetvalue(table, 0, 1)[0] == 't';
    return StoreStatus::success();
}

}  // namespace Store
