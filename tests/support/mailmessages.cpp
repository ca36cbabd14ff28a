/*
 * Builds MIME messages with GMime and returns them as bytes. A builder takes a message with fixed
 * headers from NewMessage, makes its body from TextPart and, where needed, a multipart, and hands
 * both to Written, which serializes them and releases them. GMime's containers take references of
 * their own, so a builder drops its own reference to a part once that part is added.
 * FillWithNotices feeds messages made this way to a mail server.
 */
#include "support/mailmessages.h"

#include <gmime/gmime.h>

#include <mutex>

#include "support/dovecotserver.h"
#include "support/notices.h"

namespace TestSupport {
namespace {

GMimeContentEncoding EncodingOf(Transfer transfer) {
    switch (transfer) {
        case Transfer::SevenBit:
            return GMIME_CONTENT_ENCODING_7BIT;
        case Transfer::EightBit:
            return GMIME_CONTENT_ENCODING_8BIT;
        case Transfer::QuotedPrintable:
            return GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE;
        case Transfer::Base64:
            return GMIME_CONTENT_ENCODING_BASE64;
    }
    // Reached only by a value outside the enum: without a default label, the compiler can warn
    // when a new Transfer has no case.
    return GMIME_CONTENT_ENCODING_DEFAULT;
}

void InitGMime() {
    // GMime must be set up before its objects are made; call_once lets each helper ask for that,
    // from more than one thread too.
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

GMimeMessage* NewMessage() {
    InitGMime();
    GMimeMessage* message = g_mime_message_new(TRUE);
    g_mime_message_add_mailbox(message, GMIME_ADDRESS_TYPE_FROM, "Registration Service",
                               "swreg@service.example");
    g_mime_message_add_mailbox(message, GMIME_ADDRESS_TYPE_TO, "Ann Author", "ann@mail.example");
    g_mime_message_set_subject(message, "SWREG: TAVIK registered", nullptr);
    return message;
}

GMimeObject* TextPart(const char* subtype, const QByteArray& text, const char* charset,
                      Transfer transfer) {
    // Asked for here as well as in NewMessage, because C++ leaves open which of Written's two
    // arguments is evaluated first.
    InitGMime();
    GMimePart* part = GMIME_PART(g_mime_text_part_new_with_subtype(subtype));
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(text.constData(), size_t(text.size()));
    // DEFAULT says that the stream holds the text as it is, not yet encoded. The encoding set on
    // the part below is the one applied when the message is written out.
    GMimeDataWrapper* content =
        g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT);
    g_mime_part_set_content(part, content);
    g_object_unref(content);
    g_object_unref(stream);
    // The charset is only a label: `text` must already be in it, since nothing here converts the
    // bytes.
    if (charset) {
        g_mime_object_set_content_type_parameter(GMIME_OBJECT(part), "charset", charset);
    }
    g_mime_part_set_content_encoding(part, EncodingOf(transfer));
    return GMIME_OBJECT(part);
}

// The message with `body` as its content, written out, and both let go.
QByteArray Written(GMimeMessage* message, GMimeObject* body) {
    // The message takes its own reference to the body, so the caller's can go at once; the body
    // then lives until the message is released, after it has been serialized.
    g_mime_message_set_mime_part(message, body);
    g_object_unref(body);
    char* text = g_mime_object_to_string(GMIME_OBJECT(message), nullptr);
    g_object_unref(message);
    QByteArray bytes(text);
    g_free(text);
    return bytes;
}

}  // namespace

QByteArray PlainMessage(const QByteArray& text, const char* charset, Transfer transfer) {
    return Written(NewMessage(), TextPart("plain", text, charset, transfer));
}

QByteArray AlternativeMessage(const QByteArray& text, const QByteArray& html) {
    GMimeMultipart* alternative = g_mime_multipart_new_with_subtype("alternative");
    GMimeObject* plain = TextPart("plain", text, "utf-8", Transfer::QuotedPrintable);
    GMimeObject* rich = TextPart("html", html, "utf-8", Transfer::QuotedPrintable);
    // The order matters: in multipart/alternative the last part is the preferred one, so the plain
    // text comes before the HTML.
    g_mime_multipart_add(alternative, plain);
    g_mime_multipart_add(alternative, rich);
    g_object_unref(plain);
    g_object_unref(rich);
    return Written(NewMessage(), GMIME_OBJECT(alternative));
}

QByteArray HtmlOnlyMessage(const QByteArray& html) {
    return Written(NewMessage(), TextPart("html", html, "utf-8", Transfer::QuotedPrintable));
}

QByteArray ForwardedMessage(const QByteArray& note, const QByteArray& message) {
    GMimeMultipart* mixed = g_mime_multipart_new_with_subtype("mixed");
    GMimeObject* cover = TextPart("plain", note, "utf-8", Transfer::SevenBit);
    GMimeStream* stream =
        g_mime_stream_mem_new_with_buffer(message.constData(), size_t(message.size()));
    // The bytes are parsed back into a message object, because a message/rfc822 part holds a
    // message and not raw text.
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* inner = g_mime_parser_construct_message(parser, nullptr);
    GMimeMessagePart* attached = g_mime_message_part_new_with_message("rfc822", inner);
    g_mime_multipart_add(mixed, cover);
    g_mime_multipart_add(mixed, GMIME_OBJECT(attached));
    g_object_unref(attached);
    g_object_unref(inner);
    g_object_unref(parser);
    g_object_unref(stream);
    g_object_unref(cover);
    return Written(NewMessage(), GMIME_OBJECT(mixed));
}

QByteArray InWindows1252(const QByteArray& utf8) {
    gsize written = 0;
    // g_convert gives null when the input is not valid UTF-8 or has a character that Windows-1252
    // lacks; the result is then a null QByteArray, and g_free accepts the null.
    gchar* converted = g_convert(utf8.constData(), utf8.size(), "WINDOWS-1252", "UTF-8", nullptr,
                                 &written, nullptr);
    QByteArray bytes(converted, qsizetype(written));
    g_free(converted);
    return bytes;
}

qint64 FillWithNotices(DovecotServer& server, int count, QString* error) {
    qint64 bytes = 0;
    // Runs once for each message that fill asks for and adds its encoded size to `bytes`. The
    // index starts at 0 and the IDs at 1, so a count of 3 gives R-1, R-2 and R-3.
    const auto message = [&](int i) {
        Notice notice = Notice().withId("R-" + QByteArray::number(i + 1));
        notice.lineEnd = "\n";
        const QByteArray written = PlainMessage(notice.bytes(), "utf-8", Transfer::QuotedPrintable);
        bytes += written.size();
        return written;
    };
    return server.fill(count, message, error) ? bytes : -1;
}

}  // namespace TestSupport
