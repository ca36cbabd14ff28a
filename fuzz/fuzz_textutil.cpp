// libFuzzer target: every TextUtil operation on texts, delimiters and field numbers taken from
// the input, each result checked against what the operation promises.
//
// Input layout (missing bytes read as 0):
//   byte 0  field number, signed; 0x7F and 0x80 stand for the largest and smallest qsizetype
//   byte 1  bit 0 folds runs; bit 1 decodes the texts as UTF-8 instead of Latin-1;
//           bits 2-3 and 4-5 give the length of `delim` and of `find`: 0 and 1 one character,
//           2 none, 3 two characters
//   bytes 2-3  the characters of `delim`; bytes 4-5 those of `find`
//   byte 6  n, the length (mod 8) of `repl`, which is the input's last n bytes
//   the rest  `text`
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "fuzzcheck.h"
#include "textutil/textutil.h"

using Fuzz::Require;
using namespace TextUtil;

namespace {

// Field-by-field checks cost one ExtractField per field; beyond this they would slow the run
// more than they find.
constexpr qsizetype kMaxCheckedFields = 64;

class Input {
public:
    Input(const uint8_t* data, size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

    uint8_t byte() {
        if (rest_.empty()) {
            return 0;
        }
        const auto b = static_cast<uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return b;
    }
    std::string_view tail(size_t n) {
        n = std::min(n, rest_.size());
        const std::string_view t = rest_.substr(rest_.size() - n);
        rest_.remove_suffix(n);
        return t;
    }
    std::string_view rest() const { return rest_; }

private:
    std::string_view rest_;
};

qsizetype FieldNumber(uint8_t byte) {
    if (byte == 0x7F) {
        return std::numeric_limits<qsizetype>::max();
    }
    if (byte == 0x80) {
        return std::numeric_limits<qsizetype>::min();
    }
    return static_cast<int8_t>(byte);
}

QString Decode(std::string_view bytes, bool utf8) {
    return utf8 ? QString::fromUtf8(bytes.data(), qsizetype(bytes.size()))
                : QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

QString OneCharText(uint8_t first, uint8_t second, unsigned lengthCode, bool utf8) {
    const char chars[2] = {char(first), char(second)};
    switch (lengthCode) {
        case 2:
            return {};
        case 3:
            return Decode(std::string_view(chars, 2), utf8);
        default:
            return Decode(std::string_view(chars, 1), utf8);
    }
}

// `text` with every run of `d` made a single `d`: the fields as folding sees them.
QString Collapsed(const QString& text, QChar d) {
    QString out;
    for (const QChar c : text) {
        if (c != d || out.isEmpty() || out.back() != d) {
            out += c;
        }
    }
    return out;
}

void CheckExtractField(const QString& text, qsizetype fieldNo, const QString& delim, bool fold) {
    const QString field = ExtractField(text, fieldNo, delim, fold);
    if (delim.size() != 1 || !text.contains(delim) || fieldNo < 1) {
        Require(field.isEmpty(), "no field for a refused delimiter, no delimiter or number < 1");
        return;
    }
    Require(!field.contains(delim), "a field never holds the delimiter");
    Require(text.contains(field), "a field is part of the text");

    // Rejoining the fields with single delimiters gives the text, runs folded when folding; the
    // field after the last is empty.
    const QChar d = delim.front();
    const QString joined = fold ? Collapsed(text, d) : text;
    const qsizetype fields = joined.count(d) + 1;
    if (fields > kMaxCheckedFields) {
        return;
    }
    QString rejoined;
    for (qsizetype i = 1; i <= fields; ++i) {
        rejoined += ExtractField(text, i, delim, fold);
        if (i < fields) {
            rejoined += d;
        }
    }
    Require(rejoined == joined, "the fields rejoined give the text");
    Require(ExtractField(text, fields + 1, delim, fold).isEmpty(), "no field past the last");
}

void CheckStripChar(const QString& text, const QString& find, const QString& repl) {
    QString arg = text;
    const QString result = StripChar(arg, find, repl);
    Require(arg == result, "StripChar writes its result back into its text");
    if (find.size() != 1) {
        Require(result == text, "a refused find leaves the text unchanged");
        return;
    }
    Require(result == QString(text).replace(find, repl), "every occurrence is replaced once");
    if (repl.isEmpty()) {
        Require(!result.contains(find), "stripping leaves no occurrence");
    }
    if (text.size() == 1) {
        // Text, find and repl all one variable.
        QString same = text;
        StripChar(same, same, same);
        Require(same == text, "a character replaced by itself stays");
    }
}

void CheckCountOccurrences(const QString& text, const QString& pattern) {
    const qsizetype count = CountOccurrences(text, pattern);
    // QString::count counts overlapping occurrences as well.
    Require(count == (pattern.isEmpty() ? 0 : text.count(pattern)), "every occurrence counted");
}

void CheckCapitalizeFirst(const QString& text) {
    const QString result = CapitalizeFirst(text);
    Require(result.size() == text.size(), "capitalising keeps the length");
    if (!text.isEmpty()) {
        Require(result.front() == text.front().toUpper(), "the first character is upper-cased");
        Require(QStringView(result).mid(1) == QStringView(text).mid(1), "the rest is unchanged");
    }
}

// CapitalizeWords and InsertField as the plain reading of their definition gives them: one
// ExtractField per pass, each from the start of the text. Quadratic, so only for short texts.
QString PassByPassWords(const QString& text, const QString& delim) {
    QString result;
    for (qsizetype i = 1; i <= CountOccurrences(text, delim) + 1; ++i) {
        result += CapitalizeFirst(ExtractField(text, i, delim, true)) + delim;
    }
    return result;
}

QString PassByPassInsert(const QString& newField, const QString& text, qsizetype afterField,
                         const QString& delim) {
    QString result;
    for (qsizetype i = 1; i <= CountOccurrences(text, delim) + 1; ++i) {
        result += ExtractField(text, i, delim, true) + delim;
        if (i == afterField) {
            result += newField + delim;
        }
    }
    return result;
}

// CapitalizeWords and InsertField both make one pass per delimiter plus one, so for both the
// result is the folded fields, each followed by `delim`, and one `delim` per absorbed one.
void CheckRejoining(const QString& text, const QString& delim, const QString& newField,
                    qsizetype afterField) {
    const QString words = CapitalizeWords(text, delim);
    const QString plain = InsertField(newField, text, 0, delim);
    const QString inserted = InsertField(newField, text, afterField, delim);
    if (delim.size() != 1) {
        Require(words.isEmpty() && plain.isEmpty() && inserted.isEmpty(),
                "a refused delimiter gives the empty text");
        return;
    }
    const QChar d = delim.front();
    const qsizetype passes = text.count(d) + 1;
    if (passes <= kMaxCheckedFields) {
        Require(words == PassByPassWords(text, delim), "CapitalizeWords as pass by pass");
        Require(inserted == PassByPassInsert(newField, text, afterField, delim),
                "InsertField as pass by pass");
    }
    QString expectedPlain = delim;
    QString expectedWords = delim;
    if (text.contains(d)) {
        const QString collapsed = Collapsed(text, d);
        const QString absorbed(text.size() - collapsed.size(), d);
        expectedPlain = collapsed + d + absorbed;
        QStringList fields = collapsed.split(d);
        for (QString& field : fields) {
            field = CapitalizeFirst(field);
        }
        expectedWords = fields.join(d) + d + absorbed;
    }
    Require(plain == expectedPlain, "InsertField rejoins the folded fields");
    Require(words == expectedWords, "CapitalizeWords capitalises each folded field");

    if (afterField < 1 || afterField > passes) {
        Require(inserted == plain, "nothing is inserted outside the passes");
        return;
    }
    // The new field follows the delimiter that closes pass `afterField`.
    qsizetype at = -1;
    for (qsizetype i = 0; i < afterField; ++i) {
        at = plain.indexOf(d, at + 1);
    }
    Require(at >= 0, "every pass ends with a delimiter");
    Require(inserted == plain.left(at + 1) + newField + d + plain.mid(at + 1),
            "the new field and one delimiter follow field afterField");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input(data, size);
    const qsizetype fieldNo = FieldNumber(input.byte());
    const uint8_t mode = input.byte();
    const bool fold = (mode & 1) != 0;
    const bool utf8 = (mode & 2) != 0;
    const uint8_t d1 = input.byte(), d2 = input.byte(), f1 = input.byte(), f2 = input.byte();
    const QString delim = OneCharText(d1, d2, (mode >> 2) & 3, utf8);
    const QString find = OneCharText(f1, f2, (mode >> 4) & 3, utf8);
    const QString repl = Decode(input.tail(input.byte() % 8), utf8);
    const QString text = Decode(input.rest(), utf8);

    CheckExtractField(text, fieldNo, delim, fold);
    CheckStripChar(text, find, repl);
    CheckCountOccurrences(text, find);
    CheckCountOccurrences(text, repl);
    CheckCapitalizeFirst(text);
    CheckRejoining(text, delim, repl, fieldNo);
    return 0;
}
