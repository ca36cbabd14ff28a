/*
 * Turns amounts into decimal text and back with integers alone, so that no binary fraction can
 * shift a digit. ReadDecimalText takes the text apart into sign, whole digits and fraction digits,
 * and ScaledDigits puts them together as one scaled count, rounds it and checks its range.
 * DecimalText goes the other way and drops only zeros, so its text reads back as the same amount.
 */
#include "customer/amount.h"

#include <QtNumeric>

#include <limits>

namespace Customer {
namespace {

constexpr int kDecimals = 4;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The run of digits at the front of `text`, taken off it.
std::string_view TakeDigits(std::string_view& text) {
    size_t n = 0;
    while (n < text.size() && IsDigit(text[n])) {
        ++n;
    }
    const std::string_view digits = text.substr(0, n);
    text.remove_prefix(n);
    return digits;
}

}  // namespace

QByteArray DecimalText(Currency amount) {
    const bool negative = amount.tenThousandths < 0;
    // Through unsigned, so that the smallest amount has a magnitude too.
    const quint64 magnitude =
        negative ? 0 - quint64(amount.tenThousandths) : quint64(amount.tenThousandths);
    // The padding keeps the zeros after the full stop: 10500 leaves 500, which becomes 0500 and
    // then 05, so the text is 1.05 and not 1.50.
    QByteArray decimals = QByteArray::number(magnitude % 10000).rightJustified(4, '0');
    while (decimals.size() > 2 && decimals.endsWith('0')) {
        decimals.chop(1);
    }
    const QByteArray text = QByteArray::number(magnitude / 10000) + '.' + decimals;
    return negative ? '-' + text : text;
}

std::optional<Currency> ReadDecimalText(QByteArrayView text) {
    std::string_view rest(text.data(), size_t(text.size()));
    const bool negative = !rest.empty() && rest.front() == '-';
    if (negative) {
        rest.remove_prefix(1);
    }
    const std::string_view whole = TakeDigits(rest);
    std::string_view fraction;
    if (!rest.empty() && rest.front() == '.') {
        rest.remove_prefix(1);
        fraction = TakeDigits(rest);
    }
    // Digits on one side are enough, so "5." and ".5" pass; ".", "-", "+1" and "1.2x" do not.
    if (!rest.empty() || (whole.empty() && fraction.empty())) {
        return std::nullopt;
    }
    const std::optional<qint64> scaled = ScaledDigits(whole, fraction, kDecimals, negative);
    if (!scaled) {
        return std::nullopt;
    }
    return Currency{*scaled};
}

std::optional<qint64> ScaledDigits(std::string_view whole, std::string_view fraction, int decimals,
                                   bool negative) {
    // The negative side reaches one further: a magnitude of 2^63 fits only with a minus sign.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 magnitude = 0;
    auto push = [&](char digit) {
        return !qMulOverflow(magnitude, quint64(10), &magnitude) &&
               !qAddOverflow(magnitude, quint64(digit - '0'), &magnitude);
    };
    for (const char digit : whole) {
        if (!push(digit)) {
            return std::nullopt;
        }
    }
    // Missing decimals count as zeros: with four decimals, 1.5 pushes 1, 5, 0, 0, 0 and gives
    // 15000.
    for (int i = 0; i < decimals; ++i) {
        if (!push(i < int(fraction.size()) ? fraction[size_t(i)] : '0')) {
            return std::nullopt;
        }
    }
    if (int(fraction.size()) > decimals) {
        const char first = fraction[size_t(decimals)];
        const bool restNonZero =
            fraction.find_first_not_of('0', size_t(decimals) + 1) != std::string_view::npos;
        // An exact half goes to the even neighbour: with four decimals 0.00005 gives 0 and 0.00015
        // gives 2, while 0.000051 is past the half and gives 1.
        const bool roundUp = first > '5' || (first == '5' && (restNonZero || (magnitude % 2) == 1));
        if (roundUp && qAddOverflow(magnitude, quint64(1), &magnitude)) {
            return std::nullopt;
        }
    }
    if (magnitude > limit) {
        return std::nullopt;
    }
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

}  // namespace Customer
