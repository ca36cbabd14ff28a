// SysInfo: questions about the running program and its host, answered as values for the About
// window. The host-specific part lives behind host.h; everything here keeps no state.
#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace SysInfo {

/// The text shown for a fact that the host cannot supply.
QString UnknownText();

/// A version as two numbers, shown unpadded: 6.22, 5.0, 3.10.
struct Version {
    int major = 0;
    int minor = 0;
    friend bool operator==(const Version&, const Version&) = default;
};

/// The three kinds of free resources the About window lists.
enum class Resource { System, User, Gdi };

/// Full path of the running program's file in the host's notation, or UnknownText(). The running
/// program is the only module this program ever asks about, so no instance handle is taken.
QString GetModulePath();

/// The host's folder of system libraries, or UnknownText().
QString GetSystemDir();

/// The host's counterpart of the Windows directory, or UnknownText().
QString GetWindowsDir();

/// Full path of the current directory in the host's notation.
QString GetCurrentDir();

/// Version shown in the "DOS version" row: the host's kernel version.
std::optional<Version> GetDosVersion();

/// Version shown in the "Windows version" row: the host operating system's version.
std::optional<Version> GetWindowsVersion();

/// True when the host runs on a processor of the 386 family (x86 or x86-64) in its protected,
/// paged mode, which is what 386 enhanced mode was; every such host today does.
bool IsEnhancedMode();

/// Free memory in bytes: the memory that programs can still get without swapping.
std::optional<qint64> GetFreeSpace();

/// Percentage of `which` that is free, 0 to 100.
std::optional<int> GetFreeSystemResources(Resource which);

/// `reported` cut at its first code-0 character (what a fixed path buffer leaves behind it), or
/// UnknownText() when nothing is left.
QString PathOrUnknown(const QString& reported);

/// The first two numbers of a version text such as "6.1.0-18-amd64", "12" or "10.0.19045";
/// a missing minor number reads as 0. Nothing when the text does not start with a digit.
std::optional<Version> ParseVersion(QStringView text);

/// `free` out of `total` as a whole percentage, rounded down and capped at 100; nothing when
/// `total` is not positive or `free` is negative.
std::optional<int> PercentFree(qint64 free, qint64 total);

}  // namespace SysInfo
