// Drives on Windows: every drive letter, ready or not.
#include "sysinfo/drives.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace SysInfo {

QList<Drive> SystemDrives() {
    QList<Drive> drives;
    for (const QFileInfo& letter : QDir::drives()) {
        const QString root = letter.absoluteFilePath();
        const QStorageInfo volume(root);
        // A drive that is not ready still gets its entry, with an empty label in place of the
        // volume's name.
        drives.append({root, volume.isReady() ? volume.name() : QString()});
    }
    return drives;
}

QString DriveText(const Drive& drive) {
    // Two characters leave out the slash: "C:/" becomes "c:", and label DATA makes it "c: [DATA]".
    const QString letter = drive.root.left(2).toLower();
    return drive.label.isEmpty() ? letter : letter + QStringLiteral(" [") + drive.label + u']';
}

}  // namespace SysInfo
