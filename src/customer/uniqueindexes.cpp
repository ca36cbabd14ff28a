#include "customer/uniqueindexes.h"

#include <algorithm>

#include "customer/customerrow.h"

namespace Customer {
namespace {

const QSet<QString>& NoticeKeyColumns() {
    static const QSet<QString> key{QStringLiteral("Registration_ID"),
                                   QStringLiteral("Compuserve_ID"), QStringLiteral("Program")};
    return key;
}

bool AllFields(const QSet<QString>& columns) {
    return std::all_of(columns.cbegin(), columns.cend(),
                       [](const QString& column) { return FieldIndex(column) >= 0; });
}

bool TouchesFields(const QSet<QString>& columns) {
    return std::any_of(columns.cbegin(), columns.cend(),
                       [](const QString& column) { return FieldIndex(column) >= 0; });
}

// Whether every row has its own entry in `index`, by plain columns: what a key must be.
bool IsPlainUnique(const UniqueIndex& index) {
    return !index.exclusion && !index.partial && !index.expressions && !index.columns.isEmpty();
}

const UniqueIndex* FindKey(const std::vector<UniqueIndex>& indexes, KeySource source) {
    const UniqueIndex* key = nullptr;
    for (const UniqueIndex& index : indexes) {
        if (IsPlainUnique(index) && index.columns == NoticeKeyColumns()) {
            return &index;
        }
        // A file of another maker keeps its customers apart by a key of its own, and its
        // clashes were always taken for notices posted before.
        if (source == KeySource::NoticeKeyOrTablesOwn && IsPlainUnique(index) &&
            AllFields(index.columns) &&
            (key == nullptr || index.columns.size() < key->columns.size())) {
            key = &index;
        }
    }
    return key;
}

// The key's columns as the notice key is always written, or else in field order.
QStringList InOrder(const QSet<QString>& columns) {
    if (columns == NoticeKeyColumns()) {
        return {QStringLiteral("Registration_ID"), QStringLiteral("Compuserve_ID"),
                QStringLiteral("Program")};
    }
    QStringList ordered;
    for (const CustomerField& field : kCustomerFields) {
        if (columns.contains(QLatin1String(field.name))) {
            ordered << QLatin1String(field.name);
        }
    }
    return ordered;
}

}  // namespace

UniqueIndexCheck CheckUniqueIndexes(const std::vector<UniqueIndex>& indexes, KeySource source) {
    UniqueIndexCheck check;
    const UniqueIndex* key = FindKey(indexes, source);
    if (key == nullptr) {
        return check;
    }
    check.hasKey = true;
    check.keyColumns = InOrder(key->columns);
    for (const UniqueIndex& index : indexes) {
        const bool harmless = index.columns.contains(key->columns) ||
                              (!index.expressions && !TouchesFields(index.columns));
        if (!harmless) {
            check.refused = index;
            break;
        }
    }
    return check;
}

}  // namespace Customer
