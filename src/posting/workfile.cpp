#include "posting/workfile_p.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#endif

namespace Posting {
namespace {

QString WriteFailure(const QString& path, const QString& reason) {
    return QStringLiteral("cannot write the work file %1: %2").arg(path, reason);
}

// Only a shorter content needs the file cut: cutting costs a journal entry on some file systems
// even where the size stays the same. The size is asked of the file, not remembered, since
// another program may have rewritten it since the last write.
#ifdef Q_OS_UNIX
// A write stops short only when the disk fills up, and the next one then tells why.
bool WriteAt0(int fd, std::string_view content) {
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t wrote =
            ::pwrite(fd, content.data() + written, content.size() - written, off_t(written));
        if (wrote == 0) {
            errno = ENOSPC;
            return false;
        }
        if (wrote < 0 && errno != EINTR) {
            return false;
        }
        written += size_t(std::max<ssize_t>(wrote, 0));
    }
    return true;
}

bool Rewrite(QFile& file, std::string_view content, QString* error) {
    const int fd = file.handle();
    const auto size = off_t(content.size());
    struct stat status {};
    if (!WriteAt0(fd, content) || ::fstat(fd, &status) != 0 ||
        (status.st_size > size && ::ftruncate(fd, size) != 0)) {
        *error = WriteFailure(file.fileName(), qt_error_string(errno));
        return false;
    }
    return true;
}
#else
bool Rewrite(QFile& file, std::string_view content, QString* error) {
    const qint64 size = qint64(content.size());
    if (!file.seek(0) || file.write(content.data(), size) != size ||
        (file.size() > size && !file.resize(size))) {
        *error = WriteFailure(file.fileName(), file.errorString());
        return false;
    }
    return true;
}
#endif

}  // namespace

WorkFile::WorkFile(QString path) : path_(std::move(path)), file_(path_) {}

bool WorkFile::replaceContent(std::string_view content, QString* error) {
    if (!file_.isOpen()) {
        // A new file, whatever was left in its place: one that is read-only is no obstacle.
        QFile::remove(path_);
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            *error = WriteFailure(file_.fileName(), file_.errorString());
            return false;
        }
    }
    if (!Rewrite(file_, content, error)) {
        file_.close();  // the next parse starts again from a new file
        return false;
    }
    return true;
}

void WorkFile::remove() {
    file_.close();
    QFile::remove(path_);
}

}  // namespace Posting
