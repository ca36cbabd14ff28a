/*
 * Treats a customer row as a list of positions, with kCustomerFields giving each position its name
 * and value kind. A name is turned into a position first, and the kind at that position decides
 * which type of value belongs there.
 */
#include "posting/customerrow.h"

#include <QLatin1StringView>

namespace Posting {

int FieldIndex(QAnyStringView name) {
    for (size_t i = 0; i < kCustomerFields.size(); ++i) {
        if (QAnyStringView::equal(name, QLatin1StringView(kCustomerFields[i].name))) {
            return int(i);
        }
    }
    return -1;
}

// `index` must be a real position: the -1 that FieldIndex gives for an unknown name would read
// outside the table.
bool FieldTakes(int index, const FieldValue& value) {
    switch (kCustomerFields[size_t(index)].kind) {
        case ValueKind::Copies:
            return std::holds_alternative<qint16>(value);
        case ValueKind::Amount:
            return std::holds_alternative<Currency>(value);
        case ValueKind::Text:
            break;
    }
    return std::holds_alternative<QString>(value);
}

CustomerRow EmptyCustomerRow() {
    CustomerRow row;
    for (size_t i = 0; i < row.size(); ++i) {
        // A default FieldValue holds an empty QString, so number fields need a zero of their own
        // type to pass FieldTakes.
        switch (kCustomerFields[i].kind) {
            case ValueKind::Copies:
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

}  // namespace Posting
