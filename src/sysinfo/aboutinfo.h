// The facts the About window shows, read from SysInfo and formatted, one text per value label.
#pragma once

#include <QLocale>
#include <QString>

namespace SysInfo {

/// One text per value of the About window; every text is filled, with UnknownText() standing
/// for a fact the host cannot supply.
struct AboutInfo {
    QString moduleId;
    QString moduleSize;
    QString moduleDate;
    QString dosVersion;
    QString windowsVersion;
    QString windowsDir;
    QString systemDir;
    QString currentDir;
    QString freeMemory;
    QString systemResources;
    QString userResources;
    QString gdiResources;
};

/// Reads every fact anew. When the program's own file cannot be found, its size and date read
/// UnknownText() as well.
AboutInfo ReadAboutInfo(const QLocale& locale = QLocale::system());

}  // namespace SysInfo
