#include "mail/mboxmessages.h"

#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "mail/messagenotice_p.h"

namespace Mail {
namespace {

// A part shorter than this is read sooner than a thread is started for it.
constexpr qint64 kLeastPartBytes = 1024 * 1024;
// The parser spends its time making and freeing GLib objects, under locks that all threads
// share, so parts side by side gain less than their number: 10 MB read in 0.16 s as one part,
// 0.13 s as four, 0.10 s as six or eight.
constexpr int kMostParts = 8;

// A descriptor of the file for a parser of its own. GMime's file stream seeks before each read,
// so parsers side by side need file descriptions of their own, not copies sharing one offset.
int OwnDescriptor(int fd, bool besideOthers) {
    if (!besideOthers) {
        return ::dup(fd);
    }
    const QByteArray same = "/proc/self/fd/" + QByteArray::number(fd);
    return ::open(same.constData(), O_RDONLY | O_CLOEXEC);
}

struct Message {
    qint64 start;
    qint64 end;
};

// GMime's mbox parser on the file from one byte on, finding the messages one after another.
class Scan {
public:
    /// `own` is the parser's file descriptor, which it closes.
    Scan(int own, qint64 from) {
        stream_.reset(g_mime_stream_fs_new_with_bounds(own, from, -1));
        parser_.reset(g_mime_parser_new_with_stream(stream_.get()));
        g_mime_parser_set_format(parser_.get(), GMIME_FORMAT_MBOX);
    }

    /// The next message; none at the end of the file, or where the parser finds no message.
    std::optional<Message> next() {
        if (g_mime_parser_eos(parser_.get())) {
            return std::nullopt;
        }
        const GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser_.get(), nullptr));
        if (!message) {
            return std::nullopt;
        }
        return Message{qint64(g_mime_parser_get_mbox_marker_offset(parser_.get())),
                       qint64(g_mime_parser_tell(parser_.get()))};
    }

    /// Whether the parser has read the file to its end.
    bool atEnd() const { return g_mime_parser_eos(parser_.get()); }
    /// Where the parser has read to.
    qint64 at() const { return qint64(g_mime_parser_tell(parser_.get())); }

private:
    GPtr<GMimeStream> stream_;
    GPtr<GMimeParser> parser_;
};

// One part of the file: the messages a parser finds from `from` on, up to and with the first that
// starts in the part after. Its parser starts wherever the part does, maybe inside a message, so
// what it finds first may not be a message at all, and where it then finds no message, it starts
// again past that place, forgetting what it found before: one parser reading the whole file
// would stop there, if it came there. From a message that the parser before also found on, both
// find the same.
struct Part {
    int fd = -1;  // the file, for the parser's descriptors
    qint64 from = 0;
    qint64 until = 0;  // where the part after starts
    std::unique_ptr<Scan> scan;
    std::vector<Message> messages;
    bool first = false;   // it starts where a message does: where it finds none, the file ends
    bool ended = false;   // its parser came to the end of the file
    bool failed = false;  // a parser of its own could not be had

    bool start(qint64 at, bool besideOthers) {
        const int own = OwnDescriptor(fd, besideOthers);
        if (own < 0) {
            return false;
        }
        scan = std::make_unique<Scan>(own, at);
        return true;
    }

    void read() {
        qint64 startedAt = from;
        for (;;) {
            if (const std::optional<Message> message = scan->next()) {
                messages.push_back(*message);
                if (message->start >= until) {
                    return;
                }
            } else if (first || scan->atEnd()) {
                ended = true;
                return;
            } else {
                messages.clear();
                startedAt = std::max(scan->at(), startedAt + 1);
                if (!start(startedAt, true)) {
                    failed = true;
                    return;
                }
            }
        }
    }
};

// The messages of the parts joined: those of the first, then each part's from the first message
// it shares with what is joined so far. Where a part shares none (it started inside a message,
// and its parser took a line of it for a "From " line), the parser of what is joined reads on
// until they meet, or past the part.
class Join {
public:
    explicit Join(Part& first)
        : messages_(std::move(first.messages)), scan_(first.scan.get()), ended_(first.ended) {}

    void add(Part& part) {
        while (!ended_) {
            const qint64 last = messages_.back().start;
            const auto same = std::lower_bound(
                part.messages.begin(), part.messages.end(), last,
                [](const Message& message, qint64 start) { return message.start < start; });
            if (same != part.messages.end() && same->start == last) {
                messages_.insert(messages_.end(), same + 1, part.messages.end());
                scan_ = part.scan.get();
                ended_ = part.ended;
                return;
            }
            if (same == part.messages.end()) {
                return;  // read past all the part found; the next one may meet
            }
            readOne();
        }
    }

    void finish() {
        while (!ended_) {
            readOne();
        }
    }

    MboxMessages result(qint64 from) const {
        MboxMessages found;
        found.starts.reserve(messages_.size());
        for (const Message& message : messages_) {
            found.starts.push_back(message.start);
        }
        found.end = messages_.empty() ? from : messages_.back().end;
        return found;
    }

private:
    void readOne() {
        if (const std::optional<Message> message = scan_->next()) {
            messages_.push_back(*message);
        } else {
            ended_ = true;
        }
    }

    std::vector<Message> messages_;
    Scan* scan_;
    bool ended_;
};

}  // namespace

MboxMessages FindMboxMessages(int fd, qint64 from) {
    InitGMime();
    struct stat file {};
    if (::fstat(fd, &file) != 0) {
        return {{}, from, QString::fromLocal8Bit(std::strerror(errno))};
    }
    const qint64 bytes = std::max<qint64>(qint64(file.st_size) - from, 0);
    const int count = int(std::clamp<qint64>(bytes / kLeastPartBytes, 1,
                                             std::min(kMostParts, QThread::idealThreadCount())));
    std::vector<Part> parts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Part& part = parts[size_t(i)];
        part.fd = fd;
        part.first = i == 0;
        part.from = from + bytes * i / count;
        part.until = i + 1 < count ? from + bytes * (i + 1) / count : file.st_size + 1;
        if (!part.start(part.from, i > 0)) {
            if (i == 0) {
                return {{}, from, QString::fromLocal8Bit(std::strerror(errno))};
            }
            parts.resize(size_t(i));  // the parts before read on over the rest
            break;
        }
    }
    std::vector<std::thread> readers;
    for (size_t i = 1; i < parts.size(); ++i) {
        try {
            readers.emplace_back([&part = parts[i]] { part.read(); });
        } catch (const std::system_error&) {
            parts[i].failed = true;  // the parts before read on over the rest
            break;
        }
    }
    parts.front().read();
    for (std::thread& reader : readers) {
        reader.join();
    }
    Join joined(parts.front());
    for (size_t i = 1; i < parts.size() && !parts[i].failed; ++i) {
        joined.add(parts[i]);
    }
    joined.finish();
    return joined.result(from);
}

}  // namespace Mail
