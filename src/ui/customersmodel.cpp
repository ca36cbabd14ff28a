/*
 * Serves a table from a query, holding only a few pages of rows. A reload counts the rows and
 * drops the pages; after that, a cell asked for leads through its row to a page, which is found at
 * hand or read from the database. The view, the row count and the pages must belong together, so
 * each change of search or order goes through reload. A failed read is kept in the status and
 * announced by the same signal as new totals.
 */
#include "ui/customersmodel_p.h"

#include <QTimer>

#include <algorithm>
#include <limits>

#include "textutil/controlchars.h"

using namespace Customer;

// The query is held by reference and must outlive the model.
CustomersModel::CustomersModel(CustomerQuery& query, const QString& search, QObject* parent)
    : QAbstractTableModel(parent), query_(query) {
    view_.search = search;
    reload(Count::All);
}

void CustomersModel::setSearch(const QString& search) {
    view_.search = search;
    reload(Count::Shown);
}

void CustomersModel::refresh() {
    reload(Count::All);
}

void CustomersModel::sort(int column, Qt::SortOrder order) {
    view_.sortField = column;
    view_.descending = order == Qt::DescendingOrder;
    reload(Count::Shown);
}

void CustomersModel::reload(Count count) {
    // The pages go inside the reset, since they were read for the old search or order and their
    // row numbers no longer hold.
    beginResetModel();
    pages_.clear();
    used_.clear();
    status_ = query_.totals(view_.search, &shown_);
    if (view_.search.isEmpty()) {
        // With no search the rows shown are all customers, which saves the second query.
        all_ = shown_.customers;
    } else if (status_.ok() && (count == Count::All || all_ < 0)) {
        // The count of all customers changes only with new rows, which a refresh reads.
        CustomerTotals all;
        status_ = query_.totals(QString(), &all);
        all_ = all.customers;
    }
    if (!status_.ok()) {
        shown_ = {};
        // The -1 makes the next reload count all customers again, even one that asks only for the
        // rows shown.
        all_ = -1;
    }
    // A view holds as many rows as a table can show.
    rows_ = int(std::min<qint64>(shown_.customers, std::numeric_limits<int>::max()));
    endResetModel();
    emit totalsChanged();
}

QString CustomersModel::CellText(const CustomerRow& row, int column) {
    const FieldValue& value = row[size_t(column)];
    if (const auto* text = std::get_if<QString>(&value)) {
        return TextUtil::PictureControlChars(WithoutLeadingBlanks(*text).toString());
    }
    if (const auto* copies = std::get_if<qint16>(&value)) {
        return QString::number(*copies);
    }
    return QString::fromLatin1(DecimalText(std::get<Currency>(value)));
}

int CustomersModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int CustomersModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(kCustomerFields.size());
}

QVariant CustomersModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole) {
        return QString::fromLatin1(kCustomerFields[size_t(section)].name);
    }
    return {};
}

QVariant CustomersModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        const bool number = kCustomerFields[size_t(index.column())].kind != ValueKind::Text;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    // Other roles leave before rowAt, so that asking for them never reads the database.
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) {
        return {};
    }
    const ListedCustomer* listed = rowAt(index.row());
    return listed == nullptr ? QVariant() : QVariant(CellText(listed->row, index.column()));
}

const ListedCustomer* CustomersModel::rowAt(int row) const {
    if (row < 0 || row >= rows_) {
        return nullptr;
    }
    // Row 450 is at place 50 of page 2.
    const std::vector<ListedCustomer>* rows = page(row / kPageRows);
    const size_t at = size_t(row % kPageRows);
    // A page can come back shorter than the count promised; the places it lacks give null.
    return rows != nullptr && at < rows->size() ? &(*rows)[at] : nullptr;
}

// The result points into the cache and holds only until that page is dropped by a later fetch or a
// reload.
const std::vector<ListedCustomer>* CustomersModel::page(int number) const {
    const auto found = pages_.find(number);
    if (found != pages_.end()) {
        // `used_` lists exactly the keys of `pages_`, so a page found is moved to the front, not
        // added twice.
        used_.remove(number);
        used_.push_front(number);
        return &found->second;
    }
    // The last page may be short: of 450 rows, page 2 asks for 50.
    const int rows = std::min(kPageRows, rows_ - number * kPageRows);
    std::vector<ListedCustomer> fetched;
    // Read before anything is dropped, so that startOf can still find a neighbour and a failure
    // costs no page.
    const StoreStatus read = query_.page(view_, startOf(number, rows), rows, &fetched);
    if (!read.ok()) {
        fail(read);
        return nullptr;
    }
    while (pages_.size() >= kKeptPages) {
        pages_.erase(used_.back());
        used_.pop_back();
    }
    used_.push_front(number);
    return &(pages_[number] = std::move(fetched));
}

// A page next to one at hand goes on from it; any other is counted from the nearer end, so
// that the last rows cost as little as the first.
PageStart CustomersModel::startOf(int number, int rows) const {
    const auto before = pages_.find(number - 1);
    if (before != pages_.end() && !before->second.empty()) {
        return {PageStart::From::After, 0, before->second.back()};
    }
    const auto after = pages_.find(number + 1);
    if (after != pages_.end() && !after->second.empty()) {
        return {PageStart::From::Before, 0, after->second.front()};
    }
    const qint64 first = qint64(number) * kPageRows;
    // Of 1050 rows, page 4 has 800 before it and 50 after it, so it is counted from the end,
    // skipping 50.
    const qint64 fromEnd = rows_ - (first + rows);
    if (first <= fromEnd) {
        return {PageStart::From::First, first, {}};
    }
    return {PageStart::From::Last, fromEnd, {}};
}

void CustomersModel::fail(const StoreStatus& status) const {
    // Taken before the status is overwritten. A page that failed is not kept and is asked for
    // again at later paintings; only the first failure since the last good reload sends the
    // signal.
    const bool first = status_.ok();
    status_ = status;
    if (first) {
        // Said once, after the painting that asked for the row.
        QTimer::singleShot(0, this, &CustomersModel::totalsChanged);
    }
}
