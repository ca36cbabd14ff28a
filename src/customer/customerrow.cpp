#include "customer/customerrow.h"

#include <QLatin1StringView>

#include <string>

namespace Posting {

QByteArray DecimalText(Currency amount) {
    const bool negative = amount.tenThousandths < 0;
    // Through unsigned, so that the smallest amount has a magnitude too.
    const quint64 magnitude =
        negative ? 0 - quint64(amount.tenThousandths) : quint64(amount.tenThousandths);
    QByteArray decimals = QByteArray::number(magnitude % 10000).rightJustified(4, '0');
    while (decimals.size() > 2 && decimals.endsWith('0')) {
        decimals.chop(1);
    }
    const QByteArray text = QByteArray::number(magnitude / 10000) + '.' + decimals;
    return negative ? '-' + text : text;
}

int FieldIndex(QAnyStringView name) {
    // The parser names the fields by the very texts of kCustomerFields, so a name is found by its
    // address first: a run asks for every field of every notice.
    for (size_t i = 0; i < kCustomerFields.size(); ++i) {
        if (name.data() == kCustomerFields[i].name &&
            size_t(name.size()) == std::char_traits<char>::length(kCustomerFields[i].name)) {
            return int(i);
        }
    }
    for (size_t i = 0; i < kCustomerFields.size(); ++i) {
        if (QAnyStringView::equal(name, QLatin1StringView(kCustomerFields[i].name))) {
            return int(i);
        }
    }
    return -1;
}

namespace {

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

}  // namespace

StoreStatus SetRowField(CustomerRow& row, QAnyStringView name, const FieldValue& value) {
    const int index = FieldIndex(name);
    if (index < 0) {
        return StoreStatus::failure(
            StoreError::NoSuchField,
            QStringLiteral("no field %1 in table Customer").arg(name.toString()));
    }
    if (!FieldTakes(index, value)) {
        return StoreStatus::failure(
            StoreError::TypeMismatch,
            QStringLiteral("field %1 cannot take that value").arg(name.toString()));
    }
    row[size_t(index)] = value;
    return StoreStatus::success();
}

CustomerRow EmptyCustomerRow() {
    CustomerRow row;
    for (size_t i = 0; i < row.size(); ++i) {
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
