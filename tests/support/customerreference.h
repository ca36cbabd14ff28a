// What the customers view must show, worked out from the rows alone, without the database: the
// yardstick of the tests of the query and of the window's model.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "customer/customerquery.h"

namespace TestSupport {

/// A customer of the company "  Acme" with these values; `id` and the texts as given, the ID
/// after the blanks that the notice's layout leaves.
Customer::CustomerRow ShopRow(const char* id, const char* name, const char* program,
                              const char* country, qint16 copies, qint64 fee, qint64 handling);

/// The place in `rows` (the order of posting) of each row that `view` shows, in its order.
std::vector<size_t> ExpectedPlaces(const std::vector<Customer::CustomerRow>& rows,
                                   const Customer::CustomerView& view);

/// The count and sums of the rows that `search` finds.
Customer::CustomerTotals ExpectedTotals(const std::vector<Customer::CustomerRow>& rows,
                                        const QString& search);

/// The registration ID of `row` without its blanks.
QString IdOf(const Customer::CustomerRow& row);

/// "3 customers, 4 copies, fee 75.00, handling 10.50", for comparing totals.
QString Described(const Customer::CustomerTotals& totals);

}  // namespace TestSupport
