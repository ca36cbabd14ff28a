// The drives a person can pick in the main window's drive list, each with its label, as this
// host lists them. One drives_*.cpp per kind of host lists them and names them.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace SysInfo {

struct Drive {
    QString root;   // the drive's root folder with '/' separators: "C:/", "/", "/media/stick"
    QString label;  // the volume's label; empty when it has none
    friend bool operator==(const Drive&, const Drive&) = default;
};

/// Whether a mounted volume is one a person would pick: the root, or a real file system that is
/// not mounted among the system's own folders. Pseudo and in-memory file systems are left out.
bool IsPickableVolume(const QString& rootPath, const QByteArray& fileSystemType);

/// The drives of this machine in list order. On Windows every drive letter, ready or not.
/// Elsewhere the root, then the pickable mounted volumes, and always the volume that holds the
/// current directory, so that the list can show where the program was started.
QList<Drive> SystemDrives();

/// The text the list shows for a drive: "c: [LABEL]" on Windows, "/media/stick [LABEL]" elsewhere.
QString DriveText(const Drive& drive);

}  // namespace SysInfo
