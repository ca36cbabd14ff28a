// The customers as a user looks at them: a page of rows in the order shown, the rows whose texts
// hold a search text, their sums and their totals by group. The window and the command line see
// only this interface; the engines behind it live in src/store and do the filtering and the
// summing themselves, so that no caller ever holds every row.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <functional>
#include <vector>

#include "customer/customerrow.h"
#include "customer/storestatus.h"

namespace Customer {

/// The fields that a search looks into, as field indexes.
inline constexpr std::array<size_t, 11> kSearchedFields = {
    FieldAt("Name"),          FieldAt("Company_name"),
    FieldAt("Compuserve_ID"), FieldAt("Registration_ID"),
    FieldAt("Program"),       FieldAt("Country"),
    FieldAt("Region"),        FieldAt("Phone"),
    FieldAt("Address1"),      FieldAt("Address2"),
    FieldAt("Address3")};

/// Which rows, in which order.
struct CustomerView {
    /// The rows that some searched field of which holds this text, ignoring case; all when
    /// empty. Every character is taken as itself.
    QString search;
    /// The field the rows are sorted by, as an index of kCustomerFields; -1 for the order of
    /// posting. Rows that sort alike keep the order of posting among themselves.
    int sortField = -1;
    /// Newest first, or the field's values from the largest down.
    bool descending = true;
};

/// A row and its place in the order of posting, which tells apart rows that sort alike.
struct ListedCustomer {
    CustomerRow row;
    qint64 posted = 0;
};

/// Where a page begins.
struct PageStart {
    enum class From {
        First,   // `skip` rows after the first of the view
        Last,    // the page ends `skip` rows before the last of the view
        After,   // the page begins just after `anchor`
        Before,  // the page ends just before `anchor`
    };
    From from = From::First;
    qint64 skip = 0;
    ListedCustomer anchor;  // for After and Before: a row of the view
};

struct CustomerTotals {
    qint64 customers = 0;
    qint64 copies = 0;
    Currency fee;
    Currency handling;
};

struct GroupTotals {
    QString group;  // the field's text without its leading and trailing blanks
    CustomerTotals totals;
};

class CustomerQuery {
public:
    virtual ~CustomerQuery() = default;

    /// Success when the customers can be read; otherwise the reason every call fails with.
    virtual StoreStatus openStatus() const = 0;

    /// Up to `limit` rows of `view` from `start`, in the view's order.
    virtual StoreStatus page(const CustomerView& view, const PageStart& start, int limit,
                             std::vector<ListedCustomer>* rows) = 0;

    /// The count and the sums of the rows that `search` finds (all rows when it is empty).
    virtual StoreStatus totals(const QString& search, CustomerTotals* totals) = 0;

    /// The totals of the rows that `search` finds, one per text of the field `groupField`,
    /// sorted by that text.
    virtual StoreStatus groups(const QString& search, int groupField,
                               std::vector<GroupTotals>* groups) = 0;
};

/// Hands every row of `view` to `take`, in the view's order, a page at a time, until `take`
/// returns false.
StoreStatus ReadView(CustomerQuery& query, const CustomerView& view,
                     const std::function<bool(const ListedCustomer&)>& take);

/// The totals of all `groups` together.
CustomerTotals TotalOf(const std::vector<GroupTotals>& groups);

/// Fee plus handling.
Currency FeeAndHandling(const CustomerTotals& totals);

/// `text` without its leading blanks, as the view shows a stored text: the notice's layout puts
/// blanks after each label, and they stay in the table since the key's texts are compared as
/// stored.
QStringView WithoutLeadingBlanks(QStringView text);

/// The value of `field` that the view sorts by: a text without its leading blanks.
FieldValue SortValue(const CustomerRow& row, int field);

/// What a search compares, for a stored text and for the search text alike: the UTF-8 text
/// through Unicode's case folding, so that É finds é.
QByteArray SearchFolded(QByteArrayView utf8);

/// A searched field as a search compares it: its text as shown, folded.
QByteArray SearchText(QByteArrayView utf8);

/// Appends SearchText of a field, then kSearchSeparator, as a search table holds a row's
/// fields: no search text without the separator matches across two fields there.
void AppendSearchText(QByteArray& texts, QByteArrayView utf8);
inline constexpr char kSearchSeparator = '\x1f';

}  // namespace Customer
