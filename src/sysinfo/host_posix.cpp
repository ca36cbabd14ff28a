// Host facts that Linux and macOS answer alike: the program file and this program's file handles.
#include "sysinfo/host_p.h"

#include <sys/resource.h>
#include <QCoreApplication>
#include <QDir>

namespace SysInfo::Host {

QString ModulePath() {
    return QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
}

// Graphics objects were the handles a Windows 3.x program could run short of; the handles a
// program here runs short of are its file descriptors, counted against its soft limit.
std::optional<Share> GdiResources() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    const QDir open(QStringLiteral("/dev/fd"));
    if (!open.exists()) {
        return std::nullopt;
    }
    const auto total = static_cast<qint64>(limit.rlim_cur);
    const auto used = static_cast<qint64>(
        open.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
    return Share{total - used, total};
}

}  // namespace SysInfo::Host
