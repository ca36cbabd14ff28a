/*
 * Reads a number from text into a whole number scaled by a power of ten, so that no floating point
 * is involved. Both public readers go through the two-argument readScaled, which tries the
 * service's format and then the locale's with the same parser. That parser eats the text from the
 * front (signs, symbol, digits, fraction) and refuses it if anything is left over.
 */
#include "posting/numberreader_p.h"

#include <limits>
#include <string>

namespace Posting {
namespace {

constexpr qint16 kInt16Min = std::numeric_limits<qint16>::min();
constexpr qint16 kInt16Max = std::numeric_limits<qint16>::max();

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Removes `prefix` (and the blanks after it) from the front of `text`; false when absent.
bool Consume(QStringView& text, const QString& prefix) {
    // Every text starts with an empty prefix, so without this test a format with no currency
    // symbol would seem to have found one.
    if (prefix.isEmpty() || !text.startsWith(prefix)) {
        return false;
    }
    text = text.mid(prefix.size()).trimmed();
    return true;
}

// Appends the run of digits at the front of `text` to `digits` and removes it; its length.
qsizetype TakeDigits(QStringView& text, std::string& digits) {
    // Only ASCII digits count, which keeps the cast to char exact. Appending lets the groups of
    // "1,234" gather as "1234".
    qsizetype n = 0;
    while (n < text.size() && IsDigit(text[n])) {
        digits += char(text[n].unicode());
        ++n;
    }
    text = text.mid(n);
    return n;
}

}  // namespace

NumberReader::NumberReader(const QLocale& locale)
    : service_{QStringLiteral("."), QStringLiteral(","), QStringLiteral("-"), QStringLiteral("+"),
               QString()},
      local_{locale.decimalPoint(), locale.groupSeparator(), locale.negativeSign(),
             locale.positiveSign(), locale.currencySymbol()} {}

std::optional<qint16> NumberReader::readInteger16(QStringView text) const {
    const std::optional<qint64> value = readScaled(text, 0);
    // The range is checked on the 64-bit value, so 40000 is refused instead of wrapping to a
    // negative number.
    if (!value || *value < kInt16Min || *value > kInt16Max) {
        return std::nullopt;
    }
    return qint16(*value);
}

std::optional<Customer::Currency> NumberReader::readCurrency(QStringView text) const {
    // Four decimals make the unit a ten-thousandth: "12.5" becomes 125000.
    const std::optional<qint64> value = readScaled(text, 4);
    if (!value) {
        return std::nullopt;
    }
    return Customer::Currency{*value};
}

std::optional<qint64> NumberReader::readScaled(QStringView text, int decimals) const {
    // "1.234,50" fails here because ",50" is left after the decimals, and a locale with a comma as
    // decimal point then reads it as 1234.50.
    if (std::optional<qint64> value = readScaled(text, decimals, service_)) {
        return value;
    }
    return readScaled(text, decimals, local_);
}

std::optional<qint64> NumberReader::readScaled(QStringView text, int decimals,
                                               const Format& format) {
    QStringView rest = text.trimmed();
    bool negative = Consume(rest, format.minusSign);
    bool hasSign = negative || Consume(rest, format.plusSign);
    const bool currencyFirst = Consume(rest, format.currencySymbol);
    // A sign may stand on either side of the symbol, as in "-$5" or "$-5", but only once: in "$-5"
    // it is found here, while "-$-5" keeps its second minus and is refused.
    if (!hasSign) {
        negative = Consume(rest, format.minusSign);
        hasSign = negative || Consume(rest, format.plusSign);
    }

    std::string whole;
    const qsizetype firstGroup = TakeDigits(rest, whole);
    const QString& group = format.groupSeparator;
    // "1,234,567" gathers as "1234567", while "1234,567" and "1,23" are refused. Digits without a
    // separator may be of any length.
    if (firstGroup > 0 && !group.isEmpty() && rest.startsWith(group)) {
        // Grouped digits: one to three first, then groups of exactly three.
        if (firstGroup > 3) {
            return std::nullopt;
        }
        while (rest.startsWith(group)) {
            rest = rest.mid(group.size());
            if (TakeDigits(rest, whole) != 3) {
                return std::nullopt;
            }
        }
    }
    std::string fraction;
    if (rest.startsWith(format.decimalPoint)) {
        rest = rest.mid(format.decimalPoint.size());
        TakeDigits(rest, fraction);
    }
    // "5." and ".5" both pass, but a lone decimal point has no digits and is no number.
    if (whole.empty() && fraction.empty()) {
        return std::nullopt;
    }
    rest = rest.trimmed();
    // The symbol may stand before or after the number, not both.
    if (!currencyFirst) {
        Consume(rest, format.currencySymbol);
    }
    if (!rest.isEmpty()) {
        return std::nullopt;
    }
    return Customer::ScaledDigits(whole, fraction, decimals, negative);
}

}  // namespace Posting
