/*
 * Mounts a tmpfs on a temporary folder through the mount program and unmounts it on destruction;
 * whyNot_ stays empty only when the mount succeeded.
 */
#include "support/smallfilesystem.h"

#include <QProcess>

#include <unistd.h>

namespace TestSupport {

SmallFileSystem::SmallFileSystem(qint64 bytes) {
    if (::geteuid() != 0) {
        whyNot_ = QStringLiteral("mounting a small file system needs root");
    } else if (!mountPoint_.isValid() ||
               QProcess::execute(QStringLiteral("mount"),
                                 {"-t", "tmpfs", "-o", QStringLiteral("size=%1").arg(bytes),
                                  "tmpfs", mountPoint_.path()}) != 0) {
        whyNot_ = QStringLiteral("this machine does not allow mounting a tmpfs");
    }
}

SmallFileSystem::~SmallFileSystem() {
    // Runs before mountPoint_ is destroyed, as a folder cannot be removed while something is
    // mounted on it.
    if (whyNot_.isEmpty()) {
        QProcess::execute(QStringLiteral("umount"), {mountPoint_.path()});
    }
}

bool SmallFileSystem::remountReadOnly() const {
    return QProcess::execute(QStringLiteral("mount"), {"-o", "remount,ro", mountPoint_.path()}) ==
           0;
}

}  // namespace TestSupport
