/*
 * Writes the SQL for one page of the customers view, with the spelling of columns and parameters
 * left to the dialect. OrderOf turns the view and the page's start into an ORDER BY and, at an
 * anchor, a condition. PageQuery takes only the ORDER BY from that result, so the caller must add
 * the condition to `conditions` itself and bind its parameters.
 */
#include "store/querysql_p.h"

namespace Store {

using namespace Customer;

QString SortExpression(const QueryDialect& dialect, int field) {
    const QString column = dialect.column(kCustomerFields[size_t(field)].name);
    if (kCustomerFields[size_t(field)].kind != ValueKind::Text) {
        return column;
    }
    return QStringLiteral("ltrim(%1)%2").arg(column, dialect.textOrder);
}

PageOrder OrderOf(const QueryDialect& dialect, const CustomerView& view, const PageStart& start,
                  int firstParameter) {
    PageOrder order;
    order.backwards = start.from == PageStart::From::Last || start.from == PageStart::From::Before;
    // Reading backwards flips the view's direction: a descending view read from its last page has
    // both flags true, which gives ASC and ">".
    const bool ascending = view.descending == order.backwards;
    const QString direction = ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    const QString later = ascending ? QStringLiteral(" > ") : QStringLiteral(" < ");
    const bool anchored =
        start.from == PageStart::From::After || start.from == PageStart::From::Before;
    if (view.sortField < 0) {
        order.orderBy = QStringLiteral("ORDER BY ") + dialect.posted + direction;
        if (anchored) {
            order.anchored = dialect.posted + later + dialect.parameter(firstParameter);
        }
        return order;
    }
    const QString sorted = SortExpression(dialect, view.sortField);
    order.orderBy = QStringLiteral("ORDER BY %1%2, %3%2").arg(sorted, direction, dialect.posted);
    if (anchored) {
        // Comparing the pair lets the order of posting break ties between equal sort values, so
        // rows that share the anchor's value are neither repeated nor lost. One operator serves
        // both parts because the ORDER BY gives them the same direction.
        order.anchored = QStringLiteral("(%1, %2)%3(%4, %5)")
                             .arg(sorted, dialect.posted, later, dialect.parameter(firstParameter),
                                  dialect.parameter(firstParameter + 1));
    }
    return order;
}

QString PageQuery(const QString& columns, const QString& source, const QStringList& conditions,
                  const PageOrder& order, const PageStart& start, int limit,
                  const QueryDialect& dialect) {
    // An anchored page already begins past its anchor through the condition, so its `skip` is
    // ignored and the offset is 0.
    const bool skips = start.from == PageStart::From::First || start.from == PageStart::From::Last;
    return QStringLiteral("SELECT %1, %2 FROM %3 %4 %5 LIMIT %6 OFFSET %7")
        .arg(columns, dialect.posted, source,
             conditions.isEmpty()
                 ? QString()
                 : QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND ")),
             order.orderBy)
        .arg(limit)
        .arg(skips ? start.skip : 0);
}

}  // namespace Store
