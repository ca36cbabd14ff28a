// Linux host facts: the C library's folder, /etc, and the kernel's memory and task counts.
#include "sysinfo/host_p.h"

#include <dlfcn.h>
#include <gnu/lib-names.h>
#include <link.h>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace SysInfo::Host {

namespace {

QByteArray ReadProcFile(const char* path) {
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

std::optional<qint64> ReadNumber(const char* path) {
    bool ok = false;
    const qint64 value = ReadProcFile(path).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

/// A field of /proc/meminfo ("MemAvailable"), converted from its kB to bytes.
std::optional<qint64> MemInfoBytes(QByteArrayView field) {
    const QByteArray text = ReadProcFile("/proc/meminfo");
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.first(colon) == field) {
            bool ok = false;
            const qint64 kib = line.mid(colon + 1).replace("kB", "").trimmed().toLongLong(&ok);
            return ok ? std::optional<qint64>(kib * 1024) : std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

// The folder the C library was loaded from is where this system keeps its shared libraries, as
// the Windows system directory held the system's own libraries.
QString SystemDirectory() {
    void* libc = ::dlopen(LIBC_SO, RTLD_LAZY | RTLD_NOLOAD);
    if (libc == nullptr) {
        return {};
    }
    link_map* map = nullptr;
    const bool found = ::dlinfo(libc, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr &&
                       map->l_name != nullptr && map->l_name[0] == '/';
    const QString path =
        found ? QFileInfo(QFile::decodeName(map->l_name)).canonicalPath() : QString();
    ::dlclose(libc);
    return path;
}

// The Windows directory held the system-wide settings (WIN.INI, SYSTEM.INI); here they live in
// /etc.
QString WindowsDirectory() {
    const QFileInfo etc(QStringLiteral("/etc"));
    return etc.isDir() ? etc.absoluteFilePath() : QString();
}

std::optional<qint64> FreeMemory() {
    return MemInfoBytes("MemAvailable");
}

std::optional<Share> SystemResources() {
    const std::optional<qint64> available = MemInfoBytes("MemAvailable");
    const std::optional<qint64> total = MemInfoBytes("MemTotal");
    if (!available || !total) {
        return std::nullopt;
    }
    return Share{*available, *total};
}

// The USER heap ran short as programs opened windows; the kernel here runs short of task slots,
// the lower of its thread and process-number limits, as programs start threads.
std::optional<Share> UserResources() {
    // The fourth field of /proc/loadavg is "running/existing" scheduling entities.
    const QList<QByteArray> fields = ReadProcFile("/proc/loadavg").split(' ');
    const std::optional<qint64> threadsMax = ReadNumber("/proc/sys/kernel/threads-max");
    const std::optional<qint64> pidMax = ReadNumber("/proc/sys/kernel/pid_max");
    if (fields.size() < 4 || !threadsMax || !pidMax) {
        return std::nullopt;
    }
    const QList<QByteArray> entities = fields[3].split('/');
    bool ok = false;
    const qint64 existing = entities.value(1).toLongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    const qint64 taskSlots = std::min(*threadsMax, *pidMax);
    return Share{taskSlots - existing, taskSlots};
}

}  // namespace SysInfo::Host
