// The drop-down drive list Drive1: the drives a person can pick, each with its label, and the
// notice when the current one changes.
#pragma once

#include <QByteArray>
#include <QComboBox>
#include <QList>
#include <QString>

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

class DriveList : public QComboBox {
    Q_OBJECT

public:
    /// Lists SystemDrives() with the drive of the current directory as the current drive.
    explicit DriveList(QWidget* parent = nullptr);

    /// The current drive's root; empty when the list is empty.
    QString drive() const;
    /// Makes the drive whose root is `root` current ("c:\" and "C:/" name the same drive on
    /// Windows). Returns false, and changes nothing, when no listed drive has that root.
    bool setDrive(const QString& root);
    /// Makes the listed drive that holds `path` current: the one with the longest root that
    /// `path` lies in. Returns false, and changes nothing, when no listed drive holds it.
    bool setDriveOf(const QString& path);
    /// Replaces the listed drives. The current drive stays current where it is still listed,
    /// else the first drive becomes current; either way without a change notice.
    void setDrives(const QList<Drive>& drives);

signals:
    /// Emitted whenever the current drive changes, whether the user or code changed it.
    void driveChanged(const QString& root);

private:
    int indexOfRoot(const QString& root) const;
};
