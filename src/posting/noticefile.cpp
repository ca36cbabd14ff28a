#include "posting/noticefile_p.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace Posting {
namespace {

#ifdef Q_OS_UNIX
// The common case in three system calls: a read of one byte more than a notice may hold returns
// the whole of a file that is short enough, since a read of a regular file stops short only at
// its end. A file that cannot be opened is told apart here, where the reason is known: gone, or
// a failure with the reason (a folder that may be listed but not searched lists its notices,
// yet opens none). Anything else out of the way is left to the careful read, which tells why.
bool ReadWholeQuickly(const QString& path, NoticeRead* read) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            read->bytes.clear();
        } else {
            read->failure = QStringLiteral("cannot read the file: %1")
                                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        }
        return true;
    }
    QByteArray* const bytes = &read->bytes;
    // Reserved first: growing by resize alone would double the buffer.
    bytes->reserve(kMaxNoticeBytes + 1);
    bytes->resize(kMaxNoticeBytes + 1);
    ssize_t got = 0;
    do {
        got = ::read(fd, bytes->data(), size_t(bytes->size()));
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got < 0 || got > kMaxNoticeBytes) {
        return false;
    }
    bytes->resize(qsizetype(got));
    return true;
}
#endif

void ReadCarefully(const QString& path, NoticeRead* read) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(path)) {
            read->bytes.clear();
            return;
        }
        read->failure = QStringLiteral("cannot read the file: %1").arg(file.errorString());
        return;
    }
    const qint64 size = file.size();
    if (size > kMaxNoticeBytes) {
        read->failure = QStringLiteral("the file holds %1 bytes; a notice holds at most %2")
                            .arg(size)
                            .arg(kMaxNoticeBytes);
        return;
    }
    read->bytes = file.read(kMaxNoticeBytes + 1);
    if (read->bytes.size() > kMaxNoticeBytes || file.error() != QFileDevice::NoError) {
        read->failure = read->bytes.size() > kMaxNoticeBytes
                            ? QStringLiteral("the file grew past %1 bytes while it was read")
                                  .arg(kMaxNoticeBytes)
                            : QStringLiteral("cannot read the file: %1").arg(file.errorString());
    }
}

}  // namespace

void ReadNoticeFile(const QString& path, NoticeRead* read) {
    read->failure.clear();
#ifdef Q_OS_UNIX
    if (ReadWholeQuickly(path, read)) {
        return;
    }
#endif
    ReadCarefully(path, read);
}

}  // namespace Posting
