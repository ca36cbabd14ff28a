/*
 * Applies the field table to whole rows: finds a field by name, checks that each value is of its
 * field's kind, and makes an empty row that passes this check. A row's values stand in the table's
 * order, so one index serves both.
 */
#include "customer/customerrow.h"

#include <QLatin1StringView>

namespace Customer {

// The comparison heeds case. Check for -1 before using the result as an index, since it would turn
// into a huge size_t.
int FieldIndex(QAnyStringView name) {
    for (size_t i = 0; i < kCustomerFields.size(); ++i) {
        if (QAnyStringView::equal(name, QLatin1StringView(kCustomerFields[i].name))) {
            return int(i);
        }
    }
    return -1;
}

namespace {

bool FieldTakes(size_t index, const FieldValue& value) {
    switch (kCustomerFields[index].kind) {
        case ValueKind::Copies:
            return std::holds_alternative<qint16>(value);
        case ValueKind::Amount:
            return std::holds_alternative<Currency>(value);
        case ValueKind::Text:
            break;
    }
    return std::holds_alternative<QString>(value);
}

}  // namespace

StoreStatus CheckFieldKinds(const CustomerRow& row) {
    for (size_t i = 0; i < row.size(); ++i) {
        if (!FieldTakes(i, row[i])) {
            return StoreStatus::failure(StoreError::TypeMismatch,
                                        QStringLiteral("field %1 cannot take that value")
                                            .arg(QLatin1StringView(kCustomerFields[i].name)));
        }
    }
    return StoreStatus::success();
}

// A row left as declared would hold an empty text in every field, the variant's first alternative,
// and CheckFieldKinds would refuse it at Number_copies.
CustomerRow EmptyCustomerRow() {
    CustomerRow row;
    for (size_t i = 0; i < row.size(); ++i) {
        switch (kCustomerFields[i].kind) {
            case ValueKind::Copies:
                // The type matters as much as the value: FieldTakes accepts only a qint16 here.
                row[i] = qint16(0);
                break;
            case ValueKind::Amount:
                row[i] = Currency{};
                break;
            case ValueKind::Text:
                row[i] = QString();
                break;
        }
    }
    return row;
}

}  // namespace Customer
