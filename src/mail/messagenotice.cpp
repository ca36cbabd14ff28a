#include "mail/messagenotice.h"

#include <gmime/gmime.h>

#include "mail/messagenotice_p.h"

#include <deque>
#include <mutex>
#include <optional>

#include "posting/noticesource.h"

namespace Mail {
namespace {

bool IsPlainText(GMimeObject* object) {
    return GMIME_IS_PART(object) &&
           g_mime_content_type_is_type(g_mime_object_get_content_type(object), "text", "plain");
}

// Charsets whose bytes the notice reader takes as they are: it reads valid UTF-8 as UTF-8 and
// anything else as Windows-1252, which keeps the bytes of a mislabelled message readable.
bool LeftAsIs(const char* charset) {
    if (!charset) {
        return true;
    }
    const char* canonical = g_mime_charset_canon_name(charset);
    return g_ascii_strcasecmp(canonical, "utf-8") == 0 ||
           g_ascii_strcasecmp(canonical, "us-ascii") == 0 ||
           g_ascii_strcasecmp(canonical, "ascii") == 0;
}

// The part's content with its transfer encoding undone and its charset turned into UTF-8. Kept
// as bytes with their length, since a notice may hold a NUL.
QByteArray DecodedText(GMimePart* part) {
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content) {
        return {};
    }
    GPtr<GMimeStream> memory(g_mime_stream_mem_new());
    const char* charset = g_mime_content_type_get_parameter(
        g_mime_object_get_content_type(GMIME_OBJECT(part)), "charset");
    GMimeFilter* convert =
        LeftAsIs(charset) ? nullptr : g_mime_filter_charset_new(charset, "utf-8");
    if (convert) {
        GPtr<GMimeStream> filtered(g_mime_stream_filter_new(memory.get()));
        g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), convert);
        g_object_unref(convert);
        g_mime_data_wrapper_write_to_stream(content, filtered.get());
        g_mime_stream_flush(filtered.get());
    } else {
        g_mime_data_wrapper_write_to_stream(content, memory.get());
    }
    const GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
}

bool HoldsNoticeHeader(const QByteArray& text) {
    return std::string_view(text.constData(), size_t(text.size())).find(Posting::kNoticeHeader) !=
           std::string_view::npos;
}

// Walks the message's parts in order; the messages attached to it are walked after all of its
// own parts, so that a covering note's forward is looked into only when the message itself
// holds no notice.
class NoticeSearch {
public:
    void walk(GMimeMessage* message) {
        attached_.push_back(message);
        while (!attached_.empty() && !notice_) {
            GMimeMessage* next = attached_.front();
            attached_.pop_front();
            if (GMimeObject* body = g_mime_message_get_mime_part(next)) {
                walkPart(body);
            }
        }
    }

    bool found() const { return notice_ || firstPlain_; }
    QByteArray text() const { return notice_ ? *notice_ : *firstPlain_; }

private:
    void walkPart(GMimeObject* object) {
        if (notice_) {
            return;
        }
        if (GMIME_IS_MULTIPART(object)) {
            GMimeMultipart* multipart = GMIME_MULTIPART(object);
            const int count = g_mime_multipart_get_count(multipart);
            for (int i = 0; i < count; ++i) {
                walkPart(g_mime_multipart_get_part(multipart, i));
            }
        } else if (GMIME_IS_MESSAGE_PART(object)) {
            if (GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object))) {
                attached_.push_back(inner);
            }
        } else if (IsPlainText(object)) {
            QByteArray text = DecodedText(GMIME_PART(object));
            if (HoldsNoticeHeader(text)) {
                notice_ = std::move(text);
            } else if (!firstPlain_) {
                firstPlain_ = std::move(text);
            }
        }
    }

    std::deque<GMimeMessage*> attached_;
    std::optional<QByteArray> notice_;
    std::optional<QByteArray> firstPlain_;
};

// The notice of a message parsed already; none (a parser that found no message) has no
// plain-text part.
void ReadParsedMessage(GMimeMessage* message, Posting::NoticeRead* read) {
    read->bytes.clear();
    read->failure.clear();
    NoticeSearch search;
    if (message) {
        search.walk(message);
    }
    if (!search.found()) {
        read->failure = QStringLiteral("the message has no text/plain part");
        return;
    }
    read->bytes = search.text();
    if (read->bytes.size() > Posting::kMaxNoticeBytes) {
        read->failure =
            QStringLiteral("the message's text holds %1 bytes; a notice holds at most %2")
                .arg(read->bytes.size())
                .arg(Posting::kMaxNoticeBytes);
        read->bytes.clear();
    }
}

}  // namespace

void InitGMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

void ReadMessageNotice(std::string_view message, Posting::NoticeRead* read) {
    if (message.empty()) {
        read->bytes.clear();
        read->failure.clear();
        return;
    }
    InitGMime();
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(message.data(), message.size()));
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GPtr<GMimeMessage> parsed(g_mime_parser_construct_message(parser.get(), nullptr));
    ReadParsedMessage(parsed.get(), read);
}

}  // namespace Mail
