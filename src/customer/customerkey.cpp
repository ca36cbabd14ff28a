/*
 * Takes the key's texts exactly as the row holds them, with their blanks and case.
 */
#include "customer/customerkey.h"

namespace Customer {

CustomerKey KeyOf(const CustomerRow& row) {
    const auto text = [&row](size_t field) { return std::get<QString>(row[field]); };
    return {text(FieldAt("Registration_ID")), text(FieldAt("Compuserve_ID")),
            text(FieldAt("Program"))};
}

}  // namespace Customer
