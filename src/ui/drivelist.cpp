// The drive list and the platform's list of drives behind it.
#include "ui/drivelist.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSignalBlocker>
#include <QStorageInfo>

#include <algorithm>

namespace {

// Folders whose volumes belong to the system or to other programs rather than to the user.
bool IsSystemFolder(const QString& rootPath) {
    static const QStringList kSystemFolders = {
        QStringLiteral("/proc"), QStringLiteral("/sys"),  QStringLiteral("/dev"),
        QStringLiteral("/run"),  QStringLiteral("/snap"), QStringLiteral("/var/lib/docker")};
    // Removable media are mounted under /run/media on some systems.
    if (rootPath.startsWith(QLatin1String("/run/media/"))) {
        return false;
    }
    return std::any_of(kSystemFolders.begin(), kSystemFolders.end(), [&](const QString& folder) {
        return rootPath == folder || rootPath.startsWith(folder + u'/');
    });
}

QString WithTrailingSlash(QString path) {
    if (!path.endsWith(u'/')) {
        path += u'/';
    }
    return path;
}

Qt::CaseSensitivity RootCase() {
#if defined(Q_OS_WIN)
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

}  // namespace

bool IsPickableVolume(const QString& rootPath, const QByteArray& fileSystemType) {
    static const QSet<QByteArray> kPseudoTypes = {
        "autofs",      "binfmt_misc", "bpf",        "cgroup",     "cgroup2",  "configfs",
        "debugfs",     "devpts",      "devtmpfs",   "efivarfs",   "fusectl",  "fuse.gvfsd-fuse",
        "fuse.portal", "hugetlbfs",   "mqueue",     "nsfs",       "overlay",  "proc",
        "pstore",      "ramfs",       "rpc_pipefs", "securityfs", "squashfs", "sysfs",
        "tmpfs",       "tracefs"};
    if (rootPath == QLatin1String("/")) {
        return true;
    }
    return !kPseudoTypes.contains(fileSystemType) && !IsSystemFolder(rootPath);
}

#if defined(Q_OS_WIN)

QList<Drive> SystemDrives() {
    QList<Drive> drives;
    for (const QFileInfo& letter : QDir::drives()) {
        const QString root = letter.absoluteFilePath();
        const QStorageInfo volume(root);
        drives.append({root, volume.isReady() ? volume.name() : QString()});
    }
    return drives;
}

QString DriveText(const Drive& drive) {
    const QString letter = drive.root.left(2).toLower();
    return drive.label.isEmpty() ? letter : letter + QStringLiteral(" [") + drive.label + u']';
}

#else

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

#endif

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    setDrives(SystemDrives());
    setDrive(QStorageInfo(QDir::currentPath()).rootPath());
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) {
            emit driveChanged(drive());
        }
    });
}

QString DriveList::drive() const {
    return currentData().toString();
}

bool DriveList::setDrive(const QString& root) {
    const int index = indexOfRoot(root);
    if (index < 0) {
        return false;
    }
    setCurrentIndex(index);
    return true;
}

bool DriveList::setDriveOf(const QString& path) {
    const QString wanted = WithTrailingSlash(QDir::fromNativeSeparators(path));
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < count(); ++i) {
        const QString root = WithTrailingSlash(itemData(i).toString());
        if (root.size() > bestLength && wanted.startsWith(root, RootCase())) {
            best = i;
            bestLength = root.size();
        }
    }
    if (best < 0) {
        return false;
    }
    setCurrentIndex(best);
    return true;
}

void DriveList::setDrives(const QList<Drive>& drives) {
    const QSignalBlocker blocker(this);
    const QString current = drive();
    clear();
    for (const Drive& d : drives) {
        addItem(DriveText(d), d.root);
    }
    setCurrentIndex(std::max(indexOfRoot(current), 0));
}

int DriveList::indexOfRoot(const QString& root) const {
    if (root.isEmpty()) {
        return -1;
    }
    const QString wanted = WithTrailingSlash(QDir::fromNativeSeparators(root));
    for (int i = 0; i < count(); ++i) {
        if (WithTrailingSlash(itemData(i).toString()).compare(wanted, RootCase()) == 0) {
            return i;
        }
    }
    return -1;
}
