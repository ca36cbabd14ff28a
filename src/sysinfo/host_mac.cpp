// macOS host facts: the /System folders, and the Mach memory and process counts.
#include "sysinfo/host_p.h"

#include <libproc.h>
#include <mach/mach.h>
#include <sys/sysctl.h>
#include <QFileInfo>

namespace SysInfo::Host {

namespace {

QString ExistingFolder(const QString& path) {
    const QFileInfo folder(path);
    return folder.isDir() ? folder.absoluteFilePath() : QString();
}

template <typename T>
std::optional<T> SysctlValue(const char* name) {
    T value{};
    size_t size = sizeof(value);
    if (::sysctlbyname(name, &value, &size, nullptr, 0) != 0 || size != sizeof(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// macOS keeps itself in /System and its libraries and frameworks in /System/Library, as Windows
// kept itself in its directory and its libraries in SYSTEM below it.
QString SystemDirectory() {
    return ExistingFolder(QStringLiteral("/System/Library"));
}

QString WindowsDirectory() {
    return ExistingFolder(QStringLiteral("/System"));
}

// Free and inactive pages are what programs can get without the system paging out.
std::optional<qint64> FreeMemory() {
    vm_statistics64_data_t stats{};
    mach_msg_type_number_t count = HOST_VM_INFO64_COUNT;
    if (::host_statistics64(::mach_host_self(), HOST_VM_INFO64,
                            reinterpret_cast<host_info64_t>(&stats), &count) != KERN_SUCCESS) {
        return std::nullopt;
    }
    return (static_cast<qint64>(stats.free_count) + stats.inactive_count) *
           static_cast<qint64>(vm_page_size);
}

std::optional<Share> SystemResources() {
    const std::optional<qint64> free = FreeMemory();
    const std::optional<quint64> total = SysctlValue<quint64>("hw.memsize");
    if (!free || !total) {
        return std::nullopt;
    }
    return Share{*free, static_cast<qint64>(*total)};
}

// The USER heap ran short as programs opened windows; macOS runs short of process slots.
std::optional<Share> UserResources() {
    const std::optional<int> maxProcesses = SysctlValue<int>("kern.maxproc");
    const int running = ::proc_listallpids(nullptr, 0);
    if (!maxProcesses || running < 0) {
        return std::nullopt;
    }
    return Share{*maxProcesses - running, *maxProcesses};
}

}  // namespace SysInfo::Host
