#include "mail/mboxfile.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <lockfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "mail/messagenotice_p.h"

namespace Mail {
namespace {

// How long a run waits for a mail program that holds the mbox, looking again every tenth of a
// second: a delivery takes moments, and a lock held longer is someone's mail program open on it.
constexpr int kLockTries = 100;
constexpr int kLockPauseMs = 100;

bool ReadLock(int fd) {
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLK, &lock) == 0;
}

// mboxrd's quoting: a writer puts one ">" before every line that starts with ">"s and "From ",
// so that a line of the message cannot start a new one; the reader takes one away again.
void Unquote(QByteArray* text) {
    qsizetype line = 0;
    while (line < text->size()) {
        qsizetype quotes = line;
        while (quotes < text->size() && text->at(quotes) == '>') {
            ++quotes;
        }
        if (quotes > line && text->mid(quotes, 5) == "From ") {
            text->remove(line, 1);
        }
        const qsizetype end = text->indexOf('\n', line);
        if (end < 0) {
            return;
        }
        line = end + 1;
    }
}

}  // namespace

struct MboxFile::Parser {
    GPtr<GMimeStream> stream;
    GPtr<GMimeParser> parser;
};

MboxFile::MboxFile(const QString& path, qint64 from, qint64 before) : number_(before) {
    const QByteArray file = QFile::encodeName(path);
    fd_ = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        failure_ = QStringLiteral("cannot open the mbox %1: %2")
                       .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    const bool canDotLock =
        ::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK) == 0;
    lockPath_ = file + ".lock";
    bool locked = false;
    for (int attempt = 0; attempt < kLockTries && !locked; ++attempt) {
        if (attempt > 0) {
            QThread::msleep(kLockPauseMs);
        }
        if (canDotLock && !dotLocked_) {
            dotLocked_ = ::lockfile_create(lockPath_.constData(), 0, L_PID) == L_SUCCESS;
            if (!dotLocked_) {
                continue;
            }
        }
        locked = ReadLock(fd_);
    }
    if (!locked) {
        failure_ = QStringLiteral("the mbox %1 is locked by another program").arg(path);
        return;
    }
    if (::lseek(fd_, from, SEEK_SET) != from) {
        failure_ = QStringLiteral("cannot read the mbox %1: %2")
                       .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    InitGMime();
    parser_ = std::make_unique<Parser>();
    parser_->stream.reset(g_mime_stream_fs_new(fd_));
    g_mime_stream_fs_set_owner(GMIME_STREAM_FS(parser_->stream.get()), FALSE);
    parser_->parser.reset(g_mime_parser_new_with_stream(parser_->stream.get()));
    g_mime_parser_set_format(parser_->parser.get(), GMIME_FORMAT_MBOX);
}

MboxFile::~MboxFile() {
    parser_.reset();
    if (dotLocked_) {
        ::lockfile_remove(lockPath_.constData());
    }
    if (fd_ >= 0) {
        ::close(fd_);  // which lets go of the fcntl lock
    }
}

bool MboxFile::next(Posting::NoticeRead* read) {
    if (!parser_ || g_mime_parser_eos(parser_->parser.get())) {
        return false;
    }
    GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser_->parser.get(), nullptr));
    if (!message) {
        return false;
    }
    ++number_;
    ReadParsedMessage(message.get(), read);
    Unquote(&read->bytes);
    return true;
}

qint64 MboxFile::end() const {
    return parser_ ? qint64(g_mime_parser_tell(parser_->parser.get())) : 0;
}

QString MboxFile::NameOf(const QString& path, qint64 number) {
    return path + u':' + QString::number(number);
}

}  // namespace Mail
