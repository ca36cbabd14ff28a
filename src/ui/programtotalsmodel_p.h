// The Customers window's second view: the totals of each program of the rows shown, and of
// them all.
#pragma once

#include <QAbstractTableModel>

#include <vector>

#include "customer/customerquery.h"

class ProgramTotalsModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    /// Shows `groups`, then a row "Total".
    void setGroups(std::vector<Customer::GroupTotals> groups);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::vector<Customer::GroupTotals> rows_;  // the groups, then the total
};
