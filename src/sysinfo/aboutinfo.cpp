// Gathers and formats the About window's facts.
#include "sysinfo/aboutinfo.h"

#include "sysinfo/formats_p.h"
#include "sysinfo/sysinfo_p.h"

#include <QFileInfo>

namespace SysInfo {

namespace {

// The optional is tested, not the number in it, so a reading of 0 gives " 0%" and only a missing
// reading gives the unknown text.
QString PercentText(Resource which) {
    const std::optional<int> percent = GetFreeSystemResources(which);
    return percent ? FormatPercent(*percent) : UnknownText();
}

}  // namespace

AboutInfo ReadAboutInfo(const QLocale& locale) {
    AboutInfo info;
    info.moduleId = GetModulePath();
    // "<Unknown>" is no path; a file of that name in the current directory must not be read.
    const QFileInfo module(info.moduleId == UnknownText() ? QString() : info.moduleId);
    // An empty path, a folder and a missing file all fail this test, so size and date are either
    // both read from the file or both unknown.
    if (module.isFile()) {
        info.moduleSize = FormatFileSize(module.size(), locale);
        info.moduleDate = FormatFileTime(module.lastModified(), locale);
    } else {
        info.moduleSize = UnknownText();
        info.moduleDate = UnknownText();
    }

    const std::optional<qint64> freeMemory = GetFreeSpace();
    // The number is padded to 11 characters: with a comma as separator, 1048576 bytes gives two
    // spaces, then "1,048,576 bytes."
    info.freeMemory = freeMemory ? FormatFreeMemory(*freeMemory, locale) : UnknownText();
    info.systemResources = PercentText(Resource::System);
    info.userResources = PercentText(Resource::User);
    info.gdiResources = PercentText(Resource::Gdi);

    info.windowsDir = GetWindowsDir();
    info.systemDir = GetSystemDir();
    info.currentDir = GetCurrentDir();

    const std::optional<Version> dos = GetDosVersion();
    info.dosVersion = dos ? FormatDosVersion(*dos) : UnknownText();
    const std::optional<Version> windows = GetWindowsVersion();
    // The mode matters only beside a known version: 3 and 10 in enhanced mode give "3.10 in
    // 386-enhanced mode."
    info.windowsVersion =
        windows ? FormatWindowsVersion(*windows, IsEnhancedMode()) : UnknownText();
    return info;
}

}  // namespace SysInfo
