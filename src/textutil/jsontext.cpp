/*
 * Appends quoted strings and name-value pairs to a JSON text that the caller owns and builds up.
 * The string is walked by UTF-16 units, each copied or escaped, and a pair is put together from
 * two such strings; braces and commas are left to the caller.
 */
#include "textutil/jsontext.h"

namespace TextUtil {
namespace {

void AppendEscape(QString& json, char16_t code) {
    json += QStringLiteral("\\u%1").arg(uint(code), 4, 16, QLatin1Char('0'));
}

bool NeedsEscape(char16_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 || c == 0xfffd;
}

}  // namespace

void AppendJsonString(QString& json, QStringView text) {
    json += u'"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            json += text[i];
            json += text[++i];
            continue;
        }
        switch (c) {
            case u'"':
                json += QLatin1String("\\\"");
                break;
            case u'\\':
                json += QLatin1String("\\\\");
                break;
            case u'\n':
                json += QLatin1String("\\n");
                break;
            case u'\r':
                json += QLatin1String("\\r");
                break;
            case u'\t':
                json += QLatin1String("\\t");
                break;
            default:
                if (QChar::isSurrogate(c)) {
                    AppendEscape(json, 0xfffd);
                } else if (NeedsEscape(c)) {
                    AppendEscape(json, c);
                } else {
                    json += QChar(c);
                }
        }
    }
    json += u'"';
}

void AppendJsonMember(QString& json, QStringView name, QStringView value) {
    AppendJsonString(json, name);
    json += u':';
    AppendJsonString(json, value);
}

}  // namespace TextUtil
