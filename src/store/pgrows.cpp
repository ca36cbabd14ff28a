/*
 * Builds the column list of a customer query and reads the rows it returns. Both walk
 * kCustomerFields in the same order and values are found by position, so a query must select
 * exactly this list, starting at the column given as first.
 */
#include "store/pgrows_p.h"

#include <QStringList>

namespace Store {

using namespace Customer;

QString PgQuoted(const char* name) {
    // Quotes keep the letter case, which PostgreSQL would otherwise fold to lower case.
    return u'"' + QLatin1String(name) + u'"';
}

QString PgRowColumns(const QString& prefix) {
    QStringList columns;
    for (const CustomerField& field : kCustomerFields) {
        columns << prefix + PgQuoted(field.name) +
                       (field.kind == ValueKind::Amount ? QStringLiteral("::text") : QString());
    }
    return columns.join(QStringLiteral(", "));
}

Currency PgCurrency(const char* text) {
    // Text that does not read as a decimal becomes a default Currency, without an error.
    return ReadDecimalText(text).value_or(Currency{});
}

void ReadPgRow(const PGresult* result, int r, int first, CustomerRow& row) {
    for (size_t i = 0; i < row.size(); ++i) {
        // libpq gives an empty string for NULL, so a NULL number of copies reads as 0 and a NULL
        // text as empty.
        const char* value = PQgetvalue(result, r, first + int(i));
        switch (kCustomerFields[i].kind) {
            case ValueKind::Copies:
                row[i] = qint16(QByteArray(value).toShort());
                break;
            case ValueKind::Amount:
                row[i] = PgCurrency(value);
                break;
            case ValueKind::Text:
                row[i] = QString::fromUtf8(value);
                break;
        }
    }
}

}  // namespace Store
