// TextUtil: control characters as escapes for a terminal and as pictures for a text widget.
#include "textutil/controlchars.h"

namespace TextUtil {
namespace {

constexpr char16_t kDel = 0x7F;
constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kParagraphSeparator = 0x2029;

bool IsC0(char16_t c) {
    return c < 0x20;
}

bool IsControl(char16_t c) {
    return IsC0(c) || c == kDel || (c >= 0x80 && c <= 0x9F) || c == kLineSeparator ||
           c == kParagraphSeparator;
}

// Expects a character that IsControl accepted. The four with a short form leave through the switch
// first, otherwise LF would come out of the numeric form below as \x0a.
QString Escape(char16_t c) {
    switch (c) {
        case u'\n':
            return QStringLiteral("\\n");
        case u'\r':
            return QStringLiteral("\\r");
        case u'\t':
            return QStringLiteral("\\t");
        case 0x1B:
            return QStringLiteral("\\e");
    }
    if (IsC0(c) || c == kDel) {
        // Two hex digits are enough, since the largest value here is 0x7F: BEL gives \x07 and DEL
        // gives \x7f.
        return QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    }
    return QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
}

// Qt's QTextBeginningOfFrame and QTextEndOfFrame: QTextCursor::insertText starts a block at each.
bool IsFrameMark(char16_t c) {
    return c == 0xFDD0 || c == 0xFDD1;
}

char16_t Picture(char16_t c) {
    constexpr char16_t kC0Pictures = 0x2400;
    constexpr char16_t kDelPicture = 0x2421;
    constexpr char16_t kSubstitutePicture = 0x2426;
    if (IsC0(c)) {
        // The pictures stand in the order of the codes, so adding is enough: TAB, 0x09, becomes
        // 0x2409.
        return char16_t(kC0Pictures + c);
    }
    return c == kDel ? kDelPicture : kSubstitutePicture;
}

}  // namespace

QString EscapeControlChars(const QString& text) {
    QString result;
    result.reserve(text.size());
    // Goes by UTF-16 units. No surrogate falls in a control range, so a pair passes through whole.
    for (const QChar c : text) {
        if (IsControl(c.unicode())) {
            result += Escape(c.unicode());
        } else {
            result += c;
        }
    }
    return result;
}

QString PictureControlChars(const QString& text) {
    QString result = text;
    // Each unit is replaced by exactly one other, so length and positions stay those of `text`.
    for (QChar& c : result) {
        if (IsControl(c.unicode())) {
            c = QChar(Picture(c.unicode()));
        } else if (IsFrameMark(c.unicode())) {
            c = QChar::ReplacementCharacter;
        }
    }
    return result;
}

}  // namespace TextUtil
