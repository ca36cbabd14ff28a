/*
 * Walks the folder with readdir, which hands over names as raw bytes, and keeps those that end in
 * .plx, fail UTF-8 decoding and belong to ordinary files. A folder that cannot be opened gives an
 * empty list, just as a build for a system other than Unix does.
 */
#include "posting/undecodablenames.h"

#include <QFile>
#include <QStringDecoder>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include <memory>

namespace Posting {

#ifdef Q_OS_UNIX
namespace {

bool EndsWithNoticeExtension(QByteArrayView name) {
    return name.size() > 4 && name.last(4).compare(".plx", Qt::CaseInsensitive) == 0;
}

bool IsValidUtf8(QByteArrayView name) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Decoding is lazy: errors are counted only when the result is turned into a QString, so this
    // variable must stay although nothing reads it.
    const QString decoded = decoder.decode(name);
    return !decoder.hasError();
}

}  // namespace

QStringList UndecodableNoticeNames(const QString& folder) {
    QStringList names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(QFile::encodeName(folder).constData()),
                                                  closedir);
    if (!dir) {
        return names;
    }
    while (const dirent* entry = readdir(dir.get())) {
        const QByteArrayView name(entry->d_name);
        if (name.startsWith('.') || !EndsWithNoticeExtension(name) || IsValidUtf8(name)) {
            continue;
        }
        // Followed through a link, as QDir::Files does.
        struct stat info;
        if (fstatat(dirfd(dir.get()), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode)) {
            // The bad bytes are lost here, so the name cannot reopen the file, and two files may
            // yield the same one.
            names << QString::fromUtf8(name);
        }
    }
    return names;
}
#else
QStringList UndecodableNoticeNames(const QString&) {
    return {};
}
#endif

}  // namespace Posting
