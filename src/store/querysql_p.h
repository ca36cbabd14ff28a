// The parts of a query of the customers view that both engines write alike: the order shown and
// where a page begins. Internal to src/store.
#pragma once

#include <QString>
#include <QStringList>

#include "customer/customerquery.h"

namespace Store {

// How an engine spells a column of the customer row (of the table named c) and a parameter.
struct QueryDialect {
    QString (*column)(const char* field);
    QString posted;     // the column that holds the order of posting
    QString textOrder;  // what follows a text to order it by its characters' codes
    QString (*parameter)(int number);
};

// The order of a page's query and the condition on where it begins.
struct PageOrder {
    /// Whether the query reads the view backwards: its rows then come last first.
    bool backwards = false;
    QString orderBy;  // "ORDER BY ..."
    /// For a page that begins at an anchor: the condition, with the anchor's sort value as
    /// parameter `first` (when the view sorts by a field) and its place in the order of posting
    /// as the next one; empty otherwise.
    QString anchored;
};

/// The expression the view sorts `field` by: a text without its leading blanks.
QString SortExpression(const QueryDialect& dialect, int field);

PageOrder OrderOf(const QueryDialect& dialect, const Customer::CustomerView& view,
                  const Customer::PageStart& start, int firstParameter);

/// The query of a page: `columns` and the order of posting from `source` where every one of
/// `conditions` holds, in `order`, `limit` rows, past the rows that `start` skips.
QString PageQuery(const QString& columns, const QString& source, const QStringList& conditions,
                  const PageOrder& order, const Customer::PageStart& start, int limit,
                  const QueryDialect& dialect);

}  // namespace Store
