// Windows host facts, from the Win32 calls that followed the Windows 3.x ones.
#include "sysinfo/host_p.h"

#include <windows.h>
#include <QString>
#include <vector>

namespace SysInfo::Host {

namespace {

// The default per-process quota of USER and of GDI objects; a process that reaches it can create
// no more windows or drawing objects, as a Windows 3.x session could with a full heap.
constexpr qint64 kObjectQuota = 10000;

std::optional<Share> GuiObjects(DWORD kind) {
    const DWORD used = ::GetGuiResources(::GetCurrentProcess(), kind);
    return Share{kObjectQuota - static_cast<qint64>(used), kObjectQuota};
}

}  // namespace

QString ModulePath() {
    // Long paths can exceed MAX_PATH, so the buffer is the largest path Windows allows.
    std::vector<wchar_t> buffer(32768);
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    return n < buffer.size() ? QString::fromWCharArray(buffer.data(), n) : QString();
}

QString SystemDirectory() {
    wchar_t buffer[MAX_PATH + 1];
    const UINT n = ::GetSystemDirectoryW(buffer, MAX_PATH + 1);
    return n <= MAX_PATH ? QString::fromWCharArray(buffer, n) : QString();
}

QString WindowsDirectory() {
    wchar_t buffer[MAX_PATH + 1];
    const UINT n = ::GetWindowsDirectoryW(buffer, MAX_PATH + 1);
    return n <= MAX_PATH ? QString::fromWCharArray(buffer, n) : QString();
}

std::optional<qint64> FreeMemory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (!::GlobalMemoryStatusEx(&status)) {
        return std::nullopt;
    }
    return static_cast<qint64>(status.ullAvailPhys);
}

std::optional<Share> SystemResources() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (!::GlobalMemoryStatusEx(&status)) {
        return std::nullopt;
    }
    return Share{100 - static_cast<qint64>(status.dwMemoryLoad), 100};
}

std::optional<Share> UserResources() {
    return GuiObjects(GR_USEROBJECTS);
}

std::optional<Share> GdiResources() {
    return GuiObjects(GR_GDIOBJECTS);
}

}  // namespace SysInfo::Host
