// libFuzzer target: the notice parser's pure steps (finding the body, reading the row, decoding
// text, reading numbers) on arbitrary bytes, checking what each promises about its result and
// that the row read is the one that decoding, ExtractField and StripChar give line by line.
#include <QLocale>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzzcheck.h"
#include "posting/noticeparsing_p.h"
#include "posting/numberreader_p.h"
#include "posting/textdecoding_p.h"
#include "textutil/textutil.h"

using Fuzz::Require;
using namespace Posting;
using namespace Customer;

namespace {

// Locales whose number formats differ in the ways a notice can meet: decimal comma, a full stop
// or an apostrophe or a narrow no-break space as group separator, a minus sign that is not
// ASCII, right-to-left marks around the sign.
const NumberReader& ReaderFor(uint8_t selector) {
    static const std::array<NumberReader, 8> readers = {
        NumberReader(QLocale::c()),
        NumberReader(QLocale(QLocale::English, QLocale::UnitedStates)),
        NumberReader(QLocale(QLocale::German, QLocale::Germany)),
        NumberReader(QLocale(QLocale::French, QLocale::France)),
        NumberReader(QLocale(QLocale::German, QLocale::Switzerland)),
        NumberReader(QLocale(QLocale::Swedish, QLocale::Sweden)),
        NumberReader(QLocale(QLocale::Arabic, QLocale::Egypt)),
        NumberReader(QLocale(QLocale::Persian, QLocale::Iran)),
    };
    return readers[selector % readers.size()];
}

bool EndsWithBlank(const QString& text) {
    return !text.isEmpty() && text.back() == u' ';
}

void CheckDecoding(std::string_view bytes) {
    const QString text = DecodeNoticeText(bytes);
    const QByteArray utf8 = text.toUtf8();
    if (std::string_view(utf8.constData(), size_t(utf8.size())) == bytes) {
        return;
    }
    // Not UTF-8: every byte is one character, and all but 0x80 to 0x9F keep their code.
    Require(text.size() == qsizetype(bytes.size()), "a single-byte decoding keeps every byte");
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        Require((byte >= 0x80 && byte < 0xA0) || text[qsizetype(i)].unicode() == byte,
                "a Windows-1252 byte outside 0x80-0x9F is its own code point");
    }
}

void CheckNumbers(std::string_view bytes, const NumberReader& numbers) {
    const QString text = DecodeNoticeText(bytes.substr(0, 64));
    const std::optional<qint16> copies = numbers.readInteger16(text);
    const std::optional<Currency> amount = numbers.readCurrency(text);
    if (copies) {
        // The same text as an amount is the same number, only rounded to four places instead.
        Require(amount.has_value(), "a text read as an integer also reads as an amount");
        Require(std::llabs(amount->tenThousandths - qint64(*copies) * 10000) <= 5000,
                "integer and amount of one text differ by at most a half");
    }
}

QString RightTrimmed(QString text) {
    while (EndsWithBlank(text)) {
        text.chop(1);
    }
    return text;
}

// The body's lines, each ended by CR LF, CR or LF.
std::vector<std::string_view> Lines(std::string_view body) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\r' || body[i] == '\n') {
            lines.push_back(body.substr(start, i - start));
            if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    lines.push_back(body.substr(start));
    return lines;
}

// The value of a line as the notice layout defines it: decode, field 2 at ":", right-trim.
QString LineValue(std::string_view line) {
    return RightTrimmed(
        TextUtil::ExtractField(DecodeNoticeText(line), 2, QStringLiteral(":"), false));
}

// The row the notice layout gives for `body`, or nothing where it gives none: a second, plain
// reading of the layout that the reader's line splitting and field table are held against.
std::optional<CustomerRow> ExpectedRow(std::string_view body, const NumberReader& numbers) {
    const std::vector<std::string_view> lines = Lines(body);
    if (lines.size() < 19) {
        return std::nullopt;
    }
    auto line = [&](int number) { return lines[size_t(number) - 1]; };
    QString id = LineValue(line(4));
    TextUtil::StripChar(id, QStringLiteral("["), QString());
    TextUtil::StripChar(id, QStringLiteral("]"), QString());
    const std::optional<qint16> copies = numbers.readInteger16(LineValue(line(17)));
    const std::optional<Currency> fee = numbers.readCurrency(LineValue(line(18)));
    const std::optional<Currency> handling = numbers.readCurrency(LineValue(line(19)));
    if (!copies || !fee || !handling) {
        return std::nullopt;
    }
    return CustomerRow{LineValue(line(3)),
                       id,
                       LineValue(line(5)),
                       LineValue(line(6)),
                       RightTrimmed(DecodeNoticeText(line(7))),
                       RightTrimmed(DecodeNoticeText(line(8))),
                       LineValue(line(9)),
                       LineValue(line(10)),
                       LineValue(line(12)),
                       LineValue(line(14)),
                       LineValue(line(15)),
                       *copies,
                       *fee,
                       *handling};
}

void CheckBody(std::string_view notice, const NoticeBody& body) {
    const size_t header = notice.find(kNoticeHeader);
    switch (body.search) {
        case NoticeBody::Search::NoHeader:
            Require(header == std::string_view::npos, "no header reported only when absent");
            Require(body.text.empty(), "no body without a header");
            return;
        case NoticeBody::Search::NoCutColon:
            Require(header != std::string_view::npos, "a missing colon needs a header");
            Require(notice.find(':', header) == std::string_view::npos,
                    "a missing colon is really missing");
            Require(body.text.empty(), "no body without a cut colon");
            return;
        case NoticeBody::Search::Found: {
            Require(header != std::string_view::npos, "a body needs a header");
            const size_t colon = notice.find(':', header);
            Require(colon != std::string_view::npos, "a body needs a cut colon");
            const std::string_view rest = notice.substr(colon + 1);
            Require(body.text.size() <= rest.size(), "the body is no longer than the rest");
            Require(body.text.empty() || body.text.data() == rest.data(),
                    "the body starts right after the cut colon");
            Require(body.text.empty() || body.text.back() != ' ', "the body ends in no blank");
            Require(rest.substr(body.text.size()).find_first_not_of(' ') == std::string_view::npos,
                    "only blanks are cut from the body's end");
            return;
        }
    }
    Require(false, "a known search outcome");
}

void CheckRow(std::string_view body, const NumberReader& numbers) {
    const RowReading reading = ReadCustomerRow(body, numbers);
    Require(reading.row == ExpectedRow(body, numbers), "the row is the one the layout gives");
    if (!reading.row) {
        Require(!reading.failure.isEmpty(), "a body without a row says why");
        return;
    }
    Require(reading.failure.isEmpty(), "a row comes without a failure");
    const auto& row = *reading.row;
    constexpr size_t kCompuserveId = 1, kAddress2 = 4, kAddress3 = 5, kTextFields = 11;
    for (size_t field = 0; field < kTextFields; ++field) {
        const QString* text = std::get_if<QString>(&row[field]);
        Require(text != nullptr, "the first eleven fields are texts");
        Require(!text->contains(u'\r') && !text->contains(u'\n'), "a field holds one line");
        // The member ID is right-trimmed before its brackets go, so "[x ]" leaves "x ".
        Require(field == kCompuserveId || !EndsWithBlank(*text), "a field has no trailing blanks");
        Require(text->size() <= qsizetype(body.size()), "a field is no longer than the body");
        if (field != kAddress2 && field != kAddress3) {
            Require(!text->contains(u':'), "a line value ends before the next colon");
        }
        if (field == kCompuserveId) {
            Require(!text->contains(u'[') && !text->contains(u']'),
                    "the member ID has no brackets");
        }
    }
    Require(std::holds_alternative<qint16>(row[11]), "Number_copies is an integer");
    Require(std::holds_alternative<Currency>(row[12]), "Fee is an amount");
    Require(std::holds_alternative<Currency>(row[13]), "Handling is an amount");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view notice(reinterpret_cast<const char*>(data), size);
    const NumberReader& numbers = ReaderFor(size > 0 ? data[0] : 0);

    CheckDecoding(notice);
    CheckNumbers(notice, numbers);
    const NoticeBody body = FindNoticeBody(notice);
    CheckBody(notice, body);
    // The whole input as a body too, so that row reading is explored without the header.
    CheckRow(notice, numbers);
    if (body.search == NoticeBody::Search::Found) {
        CheckRow(body.text, numbers);
    }
    return 0;
}
