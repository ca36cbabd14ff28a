// Which mounted volumes are worth listing: a question about names alone, asked the same way on
// every host so that it can be tested anywhere.
#include "sysinfo/drives.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace SysInfo {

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

}  // namespace SysInfo
