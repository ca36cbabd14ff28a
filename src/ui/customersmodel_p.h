// The customers as the Customers window's table shows them: the rows of a view, fetched from the
// database a page at a time as the table asks for them, so that neither memory nor the widgets
// ever hold every row.
#pragma once

#include <QAbstractTableModel>

#include <list>
#include <map>
#include <vector>

#include "customer/customerquery.h"

class CustomersModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    /// Rows a page holds; so many pages are kept, the ones used last.
    static constexpr int kPageRows = 200;
    static constexpr size_t kKeptPages = 8;

    /// The rows that `search` finds, newest first.
    CustomersModel(Customer::CustomerQuery& query, const QString& search, QObject* parent);

    /// Shows the rows that `search` finds, in the order shown so far; reads their count and
    /// sums again.
    void setSearch(const QString& search);
    /// Reads the rows, their count and their sums again, keeping the search and the order.
    void refresh();

    const Customer::CustomerView& view() const { return view_; }
    /// The count and sums of the rows shown, and the count of all customers (-1 after a read
    /// failed).
    const Customer::CustomerTotals& shownTotals() const { return shown_; }
    qint64 allCustomers() const { return all_; }
    /// Success, or why the last read failed.
    const Customer::StoreStatus& status() const { return status_; }

    /// A cell as the table shows it: a text without its leading blanks and with its control
    /// characters as visible symbols, copies as an integer, an amount as export writes it.
    static QString CellText(const Customer::CustomerRow& row, int column);
    /// The row shown at `row`, read from the database when it is not at hand; null when it
    /// cannot be read.
    const Customer::ListedCustomer* rowAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    /// Column -1 is the order of posting.
    void sort(int column, Qt::SortOrder order) override;

signals:
    /// After every new reading of the count and sums, and after a read failed.
    void totalsChanged();

private:
    // What a reading counts besides the rows shown: all customers too, or only the rows shown.
    enum class Count { All, Shown };
    void reload(Count count);
    const std::vector<Customer::ListedCustomer>* page(int number) const;
    Customer::PageStart startOf(int number, int rows) const;
    void fail(const Customer::StoreStatus& status) const;

    Customer::CustomerQuery& query_;
    Customer::CustomerView view_;
    Customer::CustomerTotals shown_;
    qint64 all_ = -1;
    int rows_ = 0;
    // Fetched on demand while the table paints, so kept aside from the model's state.
    mutable std::map<int, std::vector<Customer::ListedCustomer>> pages_;
    mutable std::list<int> used_;  // page numbers, the last used first
    mutable Customer::StoreStatus status_;
};
