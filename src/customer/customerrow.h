// A customer row: the 14 fields of the table Customer, where each comes from in a notice, and
// what kind of value each holds. Every engine, the notice parser and the tests read this table.
#pragma once

#include <QAnyStringView>
#include <QString>
#include <QtGlobal>

#include <array>
#include <string_view>
#include <variant>

#include "customer/amount.h"
#include "customer/storestatus.h"

namespace Customer {

using FieldValue = std::variant<QString, qint16, Currency>;

enum class ValueKind { Text, Copies, Amount };

// How a notice line becomes the field's value.
enum class LineRule {
    Value,                 // the text after the label's colon, up to the next colon
    ValueWithoutBrackets,  // the same, with every '[' and ']' removed
    WholeLine,             // the whole line, trailing blanks removed
};

struct CustomerField {
    const char* name;
    int line;  // 1-based line of the notice body
    ValueKind kind;
    LineRule rule = LineRule::Value;
};

// In the order in which a notice supplies them.
inline constexpr std::array<CustomerField, 14> kCustomerFields = {{
    {"Name", 3, ValueKind::Text},
    {"Compuserve_ID", 4, ValueKind::Text, LineRule::ValueWithoutBrackets},
    {"Company_name", 5, ValueKind::Text},
    {"Address1", 6, ValueKind::Text},
    {"Address2", 7, ValueKind::Text, LineRule::WholeLine},
    {"Address3", 8, ValueKind::Text, LineRule::WholeLine},
    {"Country", 9, ValueKind::Text},
    {"Phone", 10, ValueKind::Text},
    {"Region", 12, ValueKind::Text},
    {"Program", 14, ValueKind::Text},
    {"Registration_ID", 15, ValueKind::Text},
    {"Number_copies", 17, ValueKind::Copies},
    {"Fee", 18, ValueKind::Amount},
    {"Handling", 19, ValueKind::Amount},
}};

/// The last body line that a field comes from: a shorter body gives no row.
inline constexpr int kLastFieldLine = kCustomerFields.back().line;

/// The index of the field called `name` in kCustomerFields, or -1.
int FieldIndex(QAnyStringView name);

/// The index of the field called `name`, found while compiling: a name that is no field does not
/// compile.
consteval size_t FieldAt(std::string_view name) {
    for (size_t i = 0; i < kCustomerFields.size(); ++i) {
        if (name == kCustomerFields[i].name) {
            return i;
        }
    }
    throw "no such field in kCustomerFields";
}

// The values of one row, in field order.
using CustomerRow = std::array<FieldValue, kCustomerFields.size()>;

/// Success when every field of `row` holds a value of the kind the field holds; otherwise the
/// failure that every store's saveRow refuses such a row with.
StoreStatus CheckFieldKinds(const CustomerRow& row);

/// A row with every text empty and every number 0, as a new row starts.
CustomerRow EmptyCustomerRow();

}  // namespace Customer
