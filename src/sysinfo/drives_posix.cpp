// Drives where there are no drive letters: the root and the mounted volumes.
#include "sysinfo/drives.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>

namespace SysInfo {

QList<Drive> SystemDrives() {
    const QString currentRoot = QStorageInfo(QDir::currentPath()).rootPath();
    QList<Drive> drives;
    QSet<QString> listed;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        // A bind mount of a single file is no place to look for folders.
        const bool pickable = IsPickableVolume(root, volume.fileSystemType()) &&
                              QFileInfo(root).isDir() && volume.isReady();
        if ((pickable || root == currentRoot) && !listed.contains(root)) {
            listed.insert(root);
            drives.append({root, volume.name()});
        }
    }
    if (!listed.contains(QStringLiteral("/"))) {
        drives.append({QStringLiteral("/"), QString()});
    }
    std::sort(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) {
        return QString::compare(a.root, b.root, Qt::CaseSensitive) < 0;
    });
    return drives;
}

QString DriveText(const Drive& drive) {
    return drive.label.isEmpty() ? drive.root
                                 : drive.root + QStringLiteral(" [") + drive.label + u']';
}

}  // namespace SysInfo
