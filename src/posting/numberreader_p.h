// Reads the numbers of a notice (copies, fee, handling) in the form the registration service
// writes, with the host's regional format as the fallback.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

#include "customer/amount.h"

namespace Posting {

// The service writes every notice in one form wherever its author lives: an optional sign,
// digits with an optional comma between groups of three, a full stop before the decimals. That
// form is read first, so that "1.500" is one and a half under every locale, never fifteen
// hundred. Only a text it cannot read is tried in the locale's format, which also allows a
// currency symbol. Either way a separator counts only where it groups three digits, blanks may
// stand around the number, and digits beyond the wanted precision round half to even.
class NumberReader {
public:
    explicit NumberReader(const QLocale& locale = QLocale::system());

    std::optional<qint16> readInteger16(QStringView text) const;
    std::optional<Customer::Currency> readCurrency(QStringView text) const;

private:
    struct Format {
        QString decimalPoint;
        QString groupSeparator;  // empty: no grouping
        QString minusSign;
        QString plusSign;
        QString currencySymbol;  // empty: none
    };

    std::optional<qint64> readScaled(QStringView text, int decimals) const;
    static std::optional<qint64> readScaled(QStringView text, int decimals, const Format& format);

    Format service_;
    Format local_;
};

}  // namespace Posting
