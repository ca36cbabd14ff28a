// The drop-down drive list Drive1: the drives of SysInfo::SystemDrives(), the current one, and
// the notice when it changes.
#pragma once

#include <QComboBox>
#include <QList>
#include <QString>

#include "sysinfo/drives.h"

class DriveList : public QComboBox {
    Q_OBJECT

public:
    /// Lists SysInfo::SystemDrives() with the drive of the current directory as the current drive.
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
    void setDrives(const QList<SysInfo::Drive>& drives);

signals:
    /// Emitted whenever the current drive changes, whether the user or code changed it.
    void driveChanged(const QString& root);

private:
    int indexOfRoot(const QString& root) const;
};
