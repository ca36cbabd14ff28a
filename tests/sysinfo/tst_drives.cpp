// Tests of the host's drives: which mounted volumes are offered, that the list is of real
// folders, and how a drive reads in the list.
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTest>

#include "sysinfo/drives.h"

using namespace SysInfo;

// Qt Test runs a slot once for each row of the slot with the same name and _data at its end. The
// rows here are made up; systemDrives alone asks the real host.
class TestDrives : public QObject {
    Q_OBJECT

private slots:
    void pickableVolumes_data();
    void pickableVolumes();
    void systemDrives();
    void driveText_data();
    void driveText();
};

void TestDrives::pickableVolumes_data() {
    QTest::addColumn<QString>("root");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("pickable");

    QTest::newRow("root") << "/" << QByteArray("ext4") << true;
    // An overlay is offered as the root, yet the last row refuses one deeper in the tree, so the
    // type alone does not decide.
    QTest::newRow("container root") << "/" << QByteArray("overlay") << true;
    QTest::newRow("usb stick") << "/media/anna/STICK" << QByteArray("vfat") << true;
    // The exception to the rule that /run is left out, which the ext4 disk under /run below shows.
    QTest::newRow("stick under /run/media")
        << "/run/media/anna/STICK" << QByteArray("exfat") << true;
    QTest::newRow("data disk") << "/mnt/data" << QByteArray("ext4") << true;
    // Must stay apart from the fuse.gvfsd-fuse row: a type that begins with fuse is not reason
    // enough to refuse.
    QTest::newRow("ntfs through fuse") << "/mnt/windows" << QByteArray("fuseblk") << true;
    QTest::newRow("home volume") << "/home" << QByteArray("btrfs") << true;
    QTest::newRow("network share") << "/mnt/share" << QByteArray("cifs") << true;
    // Begins with the letters /dev but is not below that folder, so a plain comparison of prefixes
    // would wrongly drop it.
    QTest::newRow("folder named like /dev") << "/devices" << QByteArray("ext4") << true;
    QTest::newRow("memory file system") << "/tmp" << QByteArray("tmpfs") << false;
    QTest::newRow("shared memory") << "/dev/shm" << QByteArray("tmpfs") << false;
    QTest::newRow("processes") << "/proc" << QByteArray("proc") << false;
    QTest::newRow("control groups") << "/sys/fs/cgroup" << QByteArray("cgroup2") << false;
    QTest::newRow("desktop's virtual files")
        << "/run/user/1000/gvfs" << QByteArray("fuse.gvfsd-fuse") << false;
    QTest::newRow("disk under /run") << "/run/something" << QByteArray("ext4") << false;
    QTest::newRow("snap package") << "/snap/core/123" << QByteArray("squashfs") << false;
    QTest::newRow("container layer")
        << "/var/lib/docker/overlay2/x/merged" << QByteArray("overlay") << false;
}

void TestDrives::pickableVolumes() {
    QFETCH(QString, root);
    QFETCH(QByteArray, type);
    QFETCH(bool, pickable);
    QCOMPARE(IsPickableVolume(root, type), pickable);
}

void TestDrives::systemDrives() {
    const QList<Drive> drives = SystemDrives();
    QVERIFY(!drives.isEmpty());
    // The root folder has to lead the list, whatever else is mounted.
    QCOMPARE(drives.first().root, QDir::rootPath());

    QStringList roots;
    for (const Drive& drive : drives) {
        QVERIFY2(QFileInfo(drive.root).isDir(), qPrintable(drive.root));
        roots << drive.root;
    }
    // The volume the test runs from must be among those offered.
    QVERIFY(roots.contains(QStorageInfo(QDir::currentPath()).rootPath()));
    // removeDuplicates returns how many entries it took out, so 0 means that no root is listed
    // twice.
    QCOMPARE(roots.removeDuplicates(), 0);
}

void TestDrives::driveText_data() {
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
#if defined(Q_OS_WIN)
    // On Windows the root loses its slash and its letter becomes small: C:/ reads c:.
    QTest::newRow("no label") << "C:/"
                              << ""
                              << "c:";
    QTest::newRow("label") << "D:/"
                           << "DATA"
                           << "d: [DATA]";
#else
    // Elsewhere the root stands unchanged, and an empty label adds no brackets.
    QTest::newRow("no label") << "/"
                              << ""
                              << "/";
    QTest::newRow("label") << "/media/stick"
                           << "STICK"
                           << "/media/stick [STICK]";
#endif
}

void TestDrives::driveText() {
    QFETCH(QString, root);
    QFETCH(QString, label);
    QFETCH(QString, text);
    QCOMPARE(DriveText({root, label}), text);
}

QTEST_GUILESS_MAIN(TestDrives)
#include "tst_drives.moc"
