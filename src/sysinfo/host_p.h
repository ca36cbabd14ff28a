// The host layer of SysInfo: the raw facts each operating system supplies. One host_*.cpp per
// system implements it and the build compiles only the target's, so no function needs #ifdefs.
#pragma once

#include "sysinfo/sysinfo_p.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace SysInfo::Host {

/// Free units of a resource out of all its units.
struct Share {
    qint64 free = 0;
    qint64 total = 0;
};

// Each function returns an empty text or nothing where the host has nothing to offer.

QString ModulePath();
QString SystemDirectory();
QString WindowsDirectory();
std::optional<qint64> FreeMemory();
std::optional<Share> SystemResources();
std::optional<Share> UserResources();
std::optional<Share> GdiResources();

}  // namespace SysInfo::Host
