/*
 * Cuts a notice's bytes into a body, the body into lines, and the lines into the typed values of a
 * customer row. FindNoticeBody comes first, and ReadCustomerRow takes the text it found. Body and
 * lines are views of the caller's bytes, which must outlive them; the finished row holds values of
 * its own. A table entry for each field names its line, how that line is cut and the type of its
 * value.
 */
#include "posting/noticeparsing_p.h"

#include "posting/numberreader_p.h"
#include "posting/textdecoding_p.h"
#include "textutil/textutil.h"

namespace Posting {
namespace {

using namespace Customer;

constexpr int kLinesNeeded = kLastFieldLine;

std::string_view RightTrimmed(std::string_view text) {
    // Only spaces count as blanks here; tabs and line ends stay.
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
    std::array<std::string_view, kLinesNeeded> lines;
    *count = 0;
    size_t start = 0;
    while (*count < kLinesNeeded) {
        size_t end = start;
        while (end < body.size() && body[end] != '\r' && body[end] != '\n') {
            ++end;
        }
        // The rest of the body counts as a line even when it is empty: "a" gives one line, "a\r\n"
        // gives two, and an empty body gives one empty line.
        lines[(*count)++] = body.substr(start, end - start);
        if (end == body.size()) {
            break;
        }
        // CR LF is skipped as one line end. LF followed by CR is two, so "a\n\rb" gives "a", an
        // empty line and "b".
        start =
            end + ((body[end] == '\r' && end + 1 < body.size() && body[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

// The value after a line's label: up to the next colon, trailing blanks removed. An ASCII line,
// which most are, is cut on its bytes, so that only the value becomes a text; any other line is
// decoded whole first, since its bytes as a whole decide how it is decoded.
QString LineValue(std::string_view line) {
    if (IsAscii(line)) {
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            return {};
        }
        const size_t end = line.find(':', colon + 1);
        // "Fee: 12.50 : x" has colons at 3 and 11, so the 7 characters between them are taken and
        // trimmed to " 12.50". The leading blank stays.
        const std::string_view value = RightTrimmed(line.substr(
            colon + 1, end == std::string_view::npos ? std::string_view::npos : end - colon - 1));
        return QString::fromLatin1(value.data(), qsizetype(value.size()));
    }
    static const QString colon = QStringLiteral(":");
    return RightTrimmed(TextUtil::ExtractField(DecodeNoticeText(line), 2, colon, false));
}

QString LineFailure(const CustomerField& field, const QString& value) {
    return QStringLiteral("line %1 (%2): \"%3\" is not a number in range")
        .arg(field.line)
        .arg(QLatin1String(field.name), value);
}

}  // namespace

NoticeBody FindNoticeBody(std::string_view notice) {
    const size_t header = notice.find(kNoticeHeader);
    if (header == std::string_view::npos) {
        return {};
    }
    // The search begins at the header, so colons in the text before it, such as those of mail
    // headers, do not count.
    const size_t colon = notice.find(':', header);
    if (colon == std::string_view::npos) {
        return {NoticeBody::Search::NoCutColon, {}};
    }
    // Only trailing spaces go; a line end at the end of the body stays and counts in SplitLines.
    return {NoticeBody::Search::Found, RightTrimmed(notice.substr(colon + 1))};
}

RowReading ReadCustomerRow(std::string_view body, const NumberReader& numbers) {
    int count = 0;
    const auto lines = SplitLines(body, &count);
    // Checked before a field is read, because the lines that were not found are empty views and
    // would pass for empty values.
    if (count < kLinesNeeded) {
        return {std::nullopt, QStringLiteral("the notice body has %1 lines; %2 are needed")
                                  .arg(count)
                                  .arg(kLinesNeeded)};
    }
    CustomerRow row;
    for (size_t index = 0; index < kCustomerFields.size(); ++index) {
        const CustomerField& field = kCustomerFields[index];
        // Lines are numbered from 1 in the table and from 0 in the array.
        const std::string_view line = lines[size_t(field.line - 1)];
        // The line is kept with any colon in it; only its trailing blanks go.
        if (field.rule == LineRule::WholeLine) {
            row[index] = DecodeNoticeText(RightTrimmed(line));
            continue;
        }
        QString value = LineValue(line);
        if (field.rule == LineRule::ValueWithoutBrackets) {
            TextUtil::StripChar(value, QStringLiteral("["), QString());
            TextUtil::StripChar(value, QStringLiteral("]"), QString());
        }
        switch (field.kind) {
            case ValueKind::Text:
                row[index] = std::move(value);
                break;
            case ValueKind::Copies:
                if (const std::optional<qint16> copies = numbers.readInteger16(value)) {
                    row[index] = *copies;
                } else {
                    // The first bad number ends the reading, so the failure names the earliest
                    // such field in field order and no partial row gets out.
                    return {std::nullopt, LineFailure(field, value)};
                }
                break;
            case ValueKind::Amount:
                if (const std::optional<Currency> amount = numbers.readCurrency(value)) {
                    row[index] = *amount;
                } else {
                    return {std::nullopt, LineFailure(field, value)};
                }
                break;
        }
    }
    return {row, QString()};
}

}  // namespace Posting
