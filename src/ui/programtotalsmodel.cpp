/*
 * Keeps per-group totals in memory and serves them to a table view, with the grand total as the
 * last row. setGroups swaps in a whole new set between the begin and end of a model reset, so that
 * attached views drop their old indexes and ask again. Counts and headers then answer from the
 * stored rows and the fixed column list, and data formats a cell as text each time it is asked.
 */
#include "ui/programtotalsmodel_p.h"

#include <QStringList>

#include "textutil/controlchars.h"

using namespace Customer;

namespace {

const QStringList kColumns = {QStringLiteral("Program"),  QStringLiteral("Customers"),
                              QStringLiteral("Copies"),   QStringLiteral("Fee"),
                              QStringLiteral("Handling"), QStringLiteral("Fee plus handling")};

}  // namespace

void ProgramTotalsModel::setGroups(std::vector<GroupTotals> groups) {
    beginResetModel();
    // The sum must be taken before the next line moves the groups away. An empty list still gives
    // one row, the total.
    const CustomerTotals total = TotalOf(groups);
    rows_ = std::move(groups);
    rows_.push_back({QStringLiteral("Total"), total});
    endResetModel();
}

int ProgramTotalsModel::rowCount(const QModelIndex& parent) const {
    // The cells of a table have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(rows_.size());
}

int ProgramTotalsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(kColumns.size());
}

QVariant ProgramTotalsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < kColumns.size()) {
        return kColumns[section];
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

QVariant ProgramTotalsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (index.column() == 0 ? Qt::AlignLeft : Qt::AlignRight));
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    // The row is not checked here: the index must come from this model and date from after its
    // last reset.
    const GroupTotals& row = rows_[size_t(index.row())];
    switch (index.column()) {
        case 0:
            return TextUtil::PictureControlChars(row.group);
        case 1:
            return QString::number(row.totals.customers);
        case 2:
            return QString::number(row.totals.copies);
        case 3:
            return QString::fromLatin1(DecimalText(row.totals.fee));
        case 4:
            return QString::fromLatin1(DecimalText(row.totals.handling));
        // Column 5, the last, is computed from the fee and the handling rather than stored.
        default:
            return QString::fromLatin1(DecimalText(FeeAndHandling(row.totals)));
    }
}
