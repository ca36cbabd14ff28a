#include "mail/mboxfile.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <lockfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "mail/mboxmessages.h"
#include "mail/messagenotice.h"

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

QString SystemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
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

MboxFile::MboxFile(const QString& path) : path_(path) {
    const QByteArray file = QFile::encodeName(path);
    fd_ = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        failure_ = QStringLiteral("cannot open the mbox %1: %2").arg(path, SystemError());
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
    }
}

MboxFile::~MboxFile() {
    if (dotLocked_) {
        ::lockfile_remove(lockPath_.constData());
    }
    if (fd_ >= 0) {
        ::close(fd_);  // which lets go of the fcntl lock
    }
}

void MboxFile::scan(qint64 from) {
    starts_.clear();
    end_ = from;
    if (!failure_.isEmpty()) {
        return;
    }
    MboxMessages found = FindMboxMessages(fd_, from);
    if (!found.failure.isEmpty()) {
        failure_ = QStringLiteral("cannot read the mbox %1: %2").arg(path_, found.failure);
        return;
    }
    starts_ = std::move(found.starts);
    end_ = found.end;
}

void MboxFile::read(qsizetype index, Posting::NoticeRead* read) const {
    const qint64 start = starts_[size_t(index)];
    const qint64 end = size_t(index) + 1 < starts_.size() ? starts_[size_t(index) + 1] : end_;
    read->bytes.clear();
    read->failure.clear();
    if (end - start > kMaxMessageBytes) {
        read->failure =
            QStringLiteral("the message holds %1 bytes; a notice's message holds at most %2")
                .arg(end - start)
                .arg(kMaxMessageBytes);
        return;
    }
    QByteArray message(qsizetype(end - start), Qt::Uninitialized);
    qint64 done = 0;
    while (done < message.size()) {
        const ssize_t got =
            ::pread(fd_, message.data() + done, size_t(message.size() - done), off_t(start + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            read->failure = QStringLiteral("cannot read the mbox: %1")
                                .arg(got < 0 ? SystemError() : QStringLiteral("it got shorter"));
            return;
        }
        done += got;
    }
    // The "From " line is the mbox's, not the message's, and so is the empty line that writers
    // put before the next one.
    const qsizetype headers = message.indexOf('\n') + 1;
    if (message.endsWith("\r\n\r\n")) {
        message.chop(2);
    } else if (message.endsWith("\n\n")) {
        message.chop(1);
    }
    ReadMessageNotice(
        std::string_view(message.constData() + headers, size_t(message.size() - headers)), read);
    Unquote(&read->bytes);
}

QString MboxFile::NameOf(const QString& path, qint64 number) {
    return path + u':' + QString::number(number);
}

}  // namespace Mail
