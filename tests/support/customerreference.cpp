/*
 * Computes by plain loops what a search, a sort and the totals must give, so that tests can
 * compare the real query with it. ExpectedPlaces() and ExpectedTotals() share Holds(), so both
 * select the same rows for a search. ShopRow() builds their input, and IdOf() and Described() turn
 * results into readable text.
 */
#include "support/customerreference.h"

#include <algorithm>

using namespace Customer;

namespace TestSupport {
namespace {

// Case is folded on both sides, but leading blanks are dropped from the field alone. An empty
// search finds a row through its first searched field.
bool Holds(const CustomerRow& row, const QString& search) {
    const QString folded = search.toCaseFolded();
    return std::any_of(kSearchedFields.begin(), kSearchedFields.end(), [&](size_t field) {
        return WithoutLeadingBlanks(std::get<QString>(row[field]))
            .toString()
            .toCaseFolded()
            .contains(folded);
    });
}

// Both values must hold the same type: the type of `a` decides, and std::get throws if `b`
// differs.
bool Before(const FieldValue& a, const FieldValue& b) {
    if (const auto* text = std::get_if<QString>(&a)) {
        return *text < std::get<QString>(b);
    }
    if (const auto* copies = std::get_if<qint16>(&a)) {
        return *copies < std::get<qint16>(b);
    }
    return std::get<Currency>(a).tenThousandths < std::get<Currency>(b).tenThousandths;
}

}  // namespace

CustomerRow ShopRow(const char* id, const char* name, const char* program, const char* country,
                    qint16 copies, qint64 fee, qint64 handling) {
    CustomerRow row = EmptyCustomerRow();
    row[FieldAt("Registration_ID")] = QStringLiteral("  ") + QLatin1String(id);
    row[FieldAt("Name")] = QString::fromUtf8(name);
    row[FieldAt("Company_name")] = QStringLiteral("  Acme");
    row[FieldAt("Program")] = QString::fromUtf8(program);
    row[FieldAt("Country")] = QString::fromUtf8(country);
    row[FieldAt("Number_copies")] = copies;
    // Amounts count ten-thousandths, so a fee of 750000 is 75.00.
    row[FieldAt("Fee")] = Currency{fee};
    row[FieldAt("Handling")] = Currency{handling};
    return row;
}

std::vector<size_t> ExpectedPlaces(const std::vector<CustomerRow>& rows, const CustomerView& view) {
    std::vector<size_t> places;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (Holds(rows[i], view.search)) {
            places.push_back(i);
        }
    }
    std::stable_sort(places.begin(), places.end(), [&](size_t a, size_t b) {
        if (view.sortField >= 0) {
            const FieldValue x = SortValue(rows[a], view.sortField);
            const FieldValue y = SortValue(rows[b], view.sortField);
            // Equal values fall through to the order of posting, which descending also turns
            // round: equal rows 0 and 2 come out as 2, 0.
            if (Before(x, y) || Before(y, x)) {
                return Before(x, y) != view.descending;
            }
        }
        return (a < b) != view.descending;
    });
    return places;
}

CustomerTotals ExpectedTotals(const std::vector<CustomerRow>& rows, const QString& search) {
    CustomerTotals totals;
    for (const CustomerRow& row : rows) {
        if (Holds(row, search)) {
            ++totals.customers;
            totals.copies += std::get<qint16>(row[FieldAt("Number_copies")]);
            // Summing whole ten-thousandths keeps the expected total free of rounding.
            totals.fee.tenThousandths += std::get<Currency>(row[FieldAt("Fee")]).tenThousandths;
            totals.handling.tenThousandths +=
                std::get<Currency>(row[FieldAt("Handling")]).tenThousandths;
        }
    }
    return totals;
}

QString IdOf(const CustomerRow& row) {
    return std::get<QString>(row[FieldAt("Registration_ID")]).trimmed();
}

QString Described(const CustomerTotals& totals) {
    return QStringLiteral("%1 customers, %2 copies, fee %3, handling %4")
        .arg(totals.customers)
        .arg(totals.copies)
        .arg(QLatin1String(DecimalText(totals.fee)), QLatin1String(DecimalText(totals.handling)));
}

}  // namespace TestSupport
