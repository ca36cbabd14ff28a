/*
 * Walks the name once, copying printable ASCII and gathering each run of other UTF-16 units into
 * one base64 piece: "Verkäufe" becomes "Verk&AOQ-ufe", from the bytes 00 E4.
 */
#include "mail/mailboxname.h"

namespace Mail {
namespace {

bool Printable(char16_t c) {
    return c >= 0x20 && c <= 0x7e;
}

}  // namespace

QByteArray ModifiedUtf7(const QString& name) {
    QByteArray encoded;
    qsizetype i = 0;
    while (i < name.size()) {
        const char16_t c = name[i].unicode();
        if (c == u'&') {
            encoded += "&-";
            ++i;
        } else if (Printable(c)) {
            encoded += char(c);
            ++i;
        } else {
            // The run is encoded as a whole, high byte first, which also keeps the two units of a
            // surrogate pair together.
            QByteArray utf16;
            for (; i < name.size() && !Printable(name[i].unicode()); ++i) {
                const char16_t unit = name[i].unicode();
                utf16 += char(unit >> 8);
                utf16 += char(unit & 0xff);
            }
            encoded += '&' + utf16.toBase64(QByteArray::OmitTrailingEquals).replace('/', ',') + '-';
        }
    }
    return encoded;
}

}  // namespace Mail
