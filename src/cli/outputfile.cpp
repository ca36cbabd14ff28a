#include "cli/outputfile_p.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace Cli {
namespace {

// Writes are gathered to this size, so that a large export costs few system calls.
constexpr qsizetype kHeldBytes = 1 << 16;

// /dev/stdout, /dev/fd/N and a process substitution are links to a descriptor the program was
// started with, whatever it is open on: the file to write is that descriptor, not a name in a
// folder that a new file could be renamed over.
bool NamesAStartingDescriptor(const QString& path) {
    static const QRegularExpression descriptor(
        QStringLiteral("^(/dev/fd|/proc/(self|thread-self|[0-9]+)/fd)/[0-9]+$"));
    QFileInfo link(path);
    for (int depth = 0; depth < 40; ++depth) {
        if (descriptor.match(link.absoluteFilePath()).hasMatch()) {
            return true;
        }
        if (!link.isSymLink()) {
            return false;
        }
        link.setFile(link.symLinkTarget());
    }
    return false;
}

bool WriteAll(QFileDevice& file, const char* data, qint64 size) {
    while (size > 0) {
        // A short write leaves the reason to the next one, which fails with it.
        const qint64 written = file.write(data, size);
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

}  // namespace

OutputFile::OutputFile(QString path) : path_(std::move(path)) {}

OutputFile::~OutputFile() = default;

bool OutputFile::open() {
    const QFileInfo target(path_);
    replacesWhole_ = !NamesAStartingDescriptor(path_) && (!target.exists() || target.isFile());
    if (replacesWhole_) {
        file_ = std::make_unique<QSaveFile>(path_);
    } else {
        file_ = std::make_unique<QFile>(path_);
    }
    // Unbuffered, so that every write reaches the system at once and its failure is seen; the
    // writes are gathered here instead.
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return fail(file_->errorString());
    }
    held_.reserve(kHeldBytes + kHeldBytes / 4);
    return true;
}

bool OutputFile::write(QStringView text) {
    if (!error_.isEmpty()) {
        return false;
    }
    const qsizetype size = held_.size();
    held_.resize(size + utf8_.requiredSpace(text.size()));
    char* const end = utf8_.appendToBuffer(held_.data() + size, text);
    held_.resize(end - held_.constData());
    return held_.size() < kHeldBytes || writeHeld();
}

bool OutputFile::writeHeld() {
    if (!WriteAll(*file_, held_.constData(), held_.size())) {
        return fail(file_->errorString());
    }
    held_.clear();
    return true;
}

bool OutputFile::commit() {
    if (!error_.isEmpty() || !writeHeld()) {
        return false;
    }
    if (!replacesWhole_) {
        file_->close();
        return file_->error() == QFileDevice::NoError || fail(file_->errorString());
    }
#ifdef Q_OS_UNIX
    // A file system that writes back late (NFS, a quota) reports a full disk here or at the
    // close; QSaveFile passes over both, so the sync is made and checked first, and once it
    // has succeeded the close has nothing left to report.
    if (::fsync(file_->handle()) != 0) {
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
#endif
    auto* const saveFile = static_cast<QSaveFile*>(file_.get());
    return saveFile->commit() || fail(saveFile->errorString());
}

bool OutputFile::fail(const QString& reason) {
    if (error_.isEmpty()) {
        error_ = reason;
    }
    return false;
}

}  // namespace Cli
