/*
 * Holds what does not depend on an engine: walking a view page by page, adding up group totals,
 * and the forms in which texts are sorted and searched. Stored text and search text must pass
 * through the same folding, or equal texts would not match.
 */
#include "customer/customerquery.h"

#include <algorithm>

namespace Customer {

StoreStatus ReadView(CustomerQuery& query, const CustomerView& view,
                     const std::function<bool(const ListedCustomer&)>& take) {
    constexpr int kPageRows = 1000;
    PageStart start;
    std::vector<ListedCustomer> rows;
    for (;;) {
        const StoreStatus read = query.page(view, start, kPageRows, &rows);
        if (!read.ok()) {
            return read;
        }
        for (const ListedCustomer& row : rows) {
            // A stop that the caller asks for returns success, just like the end of the view.
            if (!take(row)) {
                return read;
            }
        }
        // A short page is the last. A view of exactly 2000 rows takes a third, empty page, which
        // ends here, so rows.back() below always has a row.
        if (rows.size() < size_t(kPageRows)) {
            return read;
        }
        // The next page hangs on the last row seen, not on a count, so rows posted meanwhile do
        // not shift it.
        start = {PageStart::From::After, 0, rows.back()};
    }
}

CustomerTotals TotalOf(const std::vector<GroupTotals>& groups) {
    CustomerTotals total;
    for (const GroupTotals& group : groups) {
        total.customers += group.totals.customers;
        total.copies += group.totals.copies;
        total.fee.tenThousandths += group.totals.fee.tenThousandths;
        total.handling.tenThousandths += group.totals.handling.tenThousandths;
    }
    return total;
}

Currency FeeAndHandling(const CustomerTotals& totals) {
    return Currency{totals.fee.tenThousandths + totals.handling.tenThousandths};
}

QStringView WithoutLeadingBlanks(QStringView text) {
    qsizetype blanks = 0;
    while (blanks < text.size() && text[blanks] == u' ') {
        ++blanks;
    }
    return text.sliced(blanks);
}

// Numbers and amounts come back as they are, so they sort by value and not as text.
FieldValue SortValue(const CustomerRow& row, int field) {
    const FieldValue& value = row[size_t(field)];
    if (const auto* text = std::get_if<QString>(&value)) {
        return WithoutLeadingBlanks(*text).toString();
    }
    return value;
}

QByteArray SearchFolded(QByteArrayView utf8) {
    // Most texts are ASCII, where folding is lower-casing; a search table is filled with a
    // million of them at a time.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return uchar(c) < 0x80; })) {
        QByteArray folded(utf8.data(), utf8.size());
        for (char& c : folded) {
            if (c >= 'A' && c <= 'Z') {
                c = char(c - 'A' + 'a');
            }
        }
        return folded;
    }
    return QString::fromUtf8(utf8).toCaseFolded().toUtf8();
}

QByteArray SearchText(QByteArrayView utf8) {
    qsizetype blanks = 0;
    while (blanks < utf8.size() && utf8[blanks] == ' ') {
        ++blanks;
    }
    // Cutting bytes is sound, since in UTF-8 the byte of a blank is never part of another
    // character.
    return SearchFolded(utf8.sliced(blanks));
}

void AppendSearchText(QByteArray& texts, QByteArrayView utf8) {
    texts += SearchText(utf8);
    // The last field gets one too: "ab" and "cd" become ab, separator, cd, separator, and a search
    // for "bc" finds nothing.
    texts += kSearchSeparator;
}

}  // namespace Customer
