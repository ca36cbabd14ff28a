// Reads the numbers of a notice (copies, fee, handling) in the host's regional format.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

#include "posting/customerrow.h"

namespace Posting {

// Accepts, with blanks around: an optional sign, an optional currency symbol, digits with
// optional grouping and a decimal part. A group separator counts only where it groups three
// digits. Where the locale's format cannot read a text, the plain C form (digits, an optional
// sign, a full stop as the decimal point) is tried, since the service writes amounts that way.
// Digits beyond the wanted precision round half to even.
class NumberReader {
public:
    explicit NumberReader(const QLocale& locale = QLocale::system());

    std::optional<qint16> readInteger16(QStringView text) const;
    std::optional<Currency> readCurrency(QStringView text) const;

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

    Format local_;
    Format plain_;
};

}  // namespace Posting
