// SysInfo's host-independent part: the "<Unknown>" fallback, version and percentage reading,
// and the facts that Qt already answers alike on every host.
#include "sysinfo/sysinfo_p.h"

#include "sysinfo/host_p.h"

#include <QDir>
#include <QSysInfo>
#include <algorithm>
#include <limits>

namespace SysInfo {

QString UnknownText() {
    return QStringLiteral("<Unknown>");
}

QString GetModulePath() {
    return PathOrUnknown(Host::ModulePath());
}

QString GetSystemDir() {
    return PathOrUnknown(Host::SystemDirectory());
}

QString GetWindowsDir() {
    return PathOrUnknown(Host::WindowsDirectory());
}

QString GetCurrentDir() {
    return QDir::toNativeSeparators(QDir::currentPath());
}

// Qt already asks every host for these: uname on Linux and macOS, RtlGetVersion on Windows (which,
// unlike GetVersion, is not told an older version for compatibility), os-release on Linux.
std::optional<Version> GetDosVersion() {
    return ParseVersion(QSysInfo::kernelVersion());
}

std::optional<Version> GetWindowsVersion() {
    return ParseVersion(QSysInfo::productVersion());
}

bool IsEnhancedMode() {
    const QString cpu = QSysInfo::currentCpuArchitecture();
    return cpu == QLatin1String("i386") || cpu == QLatin1String("x86_64");
}

std::optional<qint64> GetFreeSpace() {
    return Host::FreeMemory();
}

std::optional<int> GetFreeSystemResources(Resource which) {
    std::optional<Host::Share> share;
    switch (which) {
        case Resource::System:
            share = Host::SystemResources();
            break;
        case Resource::User:
            share = Host::UserResources();
            break;
        case Resource::Gdi:
            share = Host::GdiResources();
            break;
    }
    if (!share) {
        return std::nullopt;
    }
    return PercentFree(share->free, share->total);
}

QString PathOrUnknown(const QString& reported) {
    const qsizetype end = reported.indexOf(QChar(u'\0'));
    const QString path = end < 0 ? reported : reported.left(end);
    return path.isEmpty() ? UnknownText() : path;
}

std::optional<Version> ParseVersion(QStringView text) {
    qsizetype pos = 0;
    // Reads the digits at `pos`; an overlong run is capped rather than overflowing.
    const auto readNumber = [&]() {
        int value = 0;
        while (pos < text.size() && text[pos].isDigit()) {
            value = std::min(value * 10 + text[pos].digitValue(), 99999);
            ++pos;
        }
        return value;
    };
    if (text.isEmpty() || !text[0].isDigit()) {
        return std::nullopt;
    }
    Version version;
    version.major = readNumber();
    if (pos + 1 < text.size() && text[pos] == u'.' && text[pos + 1].isDigit()) {
        ++pos;
        version.minor = readNumber();
    }
    return version;
}

std::optional<int> PercentFree(qint64 free, qint64 total) {
    if (total <= 0 || free < 0) {
        return std::nullopt;
    }
    free = std::min(free, total);
    // Halving both keeps the ratio and keeps free * 100 within 64 bits.
    while (total > std::numeric_limits<qint64>::max() / 100) {
        free /= 2;
        total /= 2;
    }
    return static_cast<int>(free * 100 / total);
}

}  // namespace SysInfo
