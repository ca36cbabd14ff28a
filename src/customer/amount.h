// Amounts of money as the table keeps them: exact, with four decimal places.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <optional>
#include <string_view>

namespace Customer {

// A currency amount: a signed fixed-point number with four decimal places.
struct Currency {
    qint64 tenThousandths = 0;
    friend bool operator==(Currency, Currency) = default;
};

/// The amount as an exact decimal with a full stop and at least two decimals: 25.00, 0.1234,
/// -1.50.
QByteArray DecimalText(Currency amount);

/// An exact decimal as DecimalText writes it and a database gives it back: an optional minus
/// sign, digits, optionally a full stop and more digits; digits past the fourth decimal round
/// half to even. Nothing for any other text or an amount out of range.
std::optional<Currency> ReadDecimalText(QByteArrayView text);

/// The digits `whole` and `fraction` (ASCII digits only) as a count of 10^-`decimals`, rounded
/// half to even; nothing when it does not fit in 64 bits.
std::optional<qint64> ScaledDigits(std::string_view whole, std::string_view fraction, int decimals,
                                   bool negative);

}  // namespace Customer
