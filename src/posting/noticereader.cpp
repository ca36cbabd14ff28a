/*
 * Turns the bytes of one notice into a customer row in two steps. FindNoticeBody cuts the text
 * after the colon that follows the header phrase, and ReadCustomerRow splits that body into lines
 * and takes each field from a fixed line number. Text passes through LineValue or straight through
 * DecodeNoticeText, while the three numeric fields also go through the NumberReader, whose refusal
 * ends the row with a reason. Nothing here keeps state between calls.
 */
#include "posting/noticereader.h"

#include "posting/numberreader.h"
#include "posting/textdecoding.h"
#include "textutil/textutil.h"

namespace Posting {
namespace {

constexpr int kLinesNeeded = 19;

// Trims the space character only, so tabs and line ends stay. The result is a view into the
// caller's bytes.
std::string_view RightTrimmed(std::string_view text) {
    const size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

QString RightTrimmed(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ') {
        --end;
    }
    return text.left(end);
}

// The body's first `count` lines, as the work file (the body and one line end) reads back.
// Returns fewer when the body has fewer.
std::array<std::string_view, kLinesNeeded> SplitLines(std::string_view body, int* count) {
    // The views point into `body`, which must outlive them. An empty body gives one empty line,
    // and "a\r\nb" gives "a" and "b", because a CR LF pair counts as one line end.
    std::array<std::string_view, kLinesNeeded> lines;
    *count = 0;
    size_t start = 0;
    while (*count < kLinesNeeded) {
        size_t end = start;
        while (end < body.size() && body[end] != '\r' && body[end] != '\n') {
            ++end;
        }
        lines[(*count)++] = body.substr(start, end - start);
        if (end == body.size()) {
            break;
        }
        // A line end as the last byte leads to one more pass that adds an empty line, so "a\n"
        // counts as two lines.
        start =
            end + ((body[end] == '\r' && end + 1 < body.size() && body[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

// The value after a line's label: up to the next colon, trailing blanks removed.
QString LineValue(std::string_view line) {
    static const QString colon = QStringLiteral(":");
    return RightTrimmed(TextUtil::ExtractField(DecodeNoticeText(line), 2, colon, false));
}

QString LineFailure(int line, const char* field, const QString& value) {
    // The field name and the value go into one arg() call, so that a "%1" inside the notice's own
    // text is not taken for a placeholder.
    return QStringLiteral("line %1 (%2): \"%3\" is not a number in range")
        .arg(line)
        .arg(QLatin1String(field), value);
}

}  // namespace

NoticeBody FindNoticeBody(std::string_view notice) {
    const size_t header = notice.find(kNoticeHeader);
    if (header == std::string_view::npos) {
        return {};
    }
    // The search starts at the header, so colons in any text before it are passed over.
    const size_t colon = notice.find(':', header);
    if (colon == std::string_view::npos) {
        return {NoticeBody::Search::NoCutColon, {}};
    }
    return {NoticeBody::Search::Found, RightTrimmed(notice.substr(colon + 1))};
}

RowReading ReadCustomerRow(std::string_view body, const NumberReader& numbers) {
    int count = 0;
    const auto lines = SplitLines(body, &count);
    if (count < kLinesNeeded) {
        return {std::nullopt, QStringLiteral("the notice body has %1 lines; %2 are needed")
                                  .arg(count)
                                  .arg(kLinesNeeded)};
    }
    // Body line (1-based) of each field, in field order.
    static constexpr std::array<int, kCustomerFields.size()> kLineOf = {3,  4,  5,  6,  7,  8,  9,
                                                                        10, 12, 14, 15, 17, 18, 19};
    CustomerRow row;
    for (size_t field = 0; field < kCustomerFields.size(); ++field) {
        const int lineNo = kLineOf[field];
        const std::string_view line = lines[lineNo - 1];
        switch (lineNo) {
            case 4: {
                QString id = LineValue(line);
                TextUtil::StripChar(id, QStringLiteral("["), QString());
                TextUtil::StripChar(id, QStringLiteral("]"), QString());
                row[field] = id;
                break;
            }
            // These two lines carry no label: the whole line is the value, so a colon in it is
            // kept.
            case 7:
            case 8:
                row[field] = DecodeNoticeText(RightTrimmed(line));
                break;
            case 17: {
                const QString value = LineValue(line);
                const std::optional<qint16> copies = numbers.readInteger16(value);
                if (!copies) {
                    // The first number that cannot be read ends the reading, and the partly filled
                    // row is dropped with it.
                    return {std::nullopt, LineFailure(lineNo, kCustomerFields[field], value)};
                }
                row[field] = *copies;
                break;
            }
            case 18:
            case 19: {
                const QString value = LineValue(line);
                const std::optional<Currency> amount = numbers.readCurrency(value);
                if (!amount) {
                    return {std::nullopt, LineFailure(lineNo, kCustomerFields[field], value)};
                }
                row[field] = *amount;
                break;
            }
            default:
                row[field] = LineValue(line);
        }
    }
    return {row, QString()};
}

}  // namespace Posting
