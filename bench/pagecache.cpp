/*
 * Asks the kernel, file by file, to drop the generated notices from its page cache, on systems
 * whose headers define the needed advice; elsewhere the same functions report that it cannot be
 * done.
 */
#include "pagecache.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include "noticegenerator.h"

namespace Bench {

bool CanEvictFiles() {
#ifdef POSIX_FADV_DONTNEED
    return true;
#else
    return false;
#endif
}

bool EvictNoticeFiles(const QString& folder, int count, QString* error) {
#ifdef POSIX_FADV_DONTNEED
    const QDir dir(folder);
    for (int i = 0; i < count; ++i) {
        const QString path = dir.filePath(NoticeFileName(i));
        const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        // A length of 0 means up to the end of the file. posix_fadvise returns its error number
        // directly, so any value but 0 is a failure.
        if (fd < 0 || posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) {
            *error = QStringLiteral("cannot drop %1 from the page cache").arg(path);
            if (fd >= 0) {
                close(fd);
            }
            return false;
        }
        close(fd);
    }
    return true;
#else
    Q_UNUSED(folder);
    Q_UNUSED(count);
    *error = QStringLiteral("this system cannot drop files from the page cache");
    return false;
#endif
}

}  // namespace Bench
