// Tests of the drive list: which volumes it offers, how they read, and its change notice.
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include "ui/drivelist.h"

class TestDriveList : public QObject {
    Q_OBJECT

private slots:
    void pickableVolumes_data();
    void pickableVolumes();
    void systemDrives();
    void driveText_data();
    void driveText();
    void setDrive_data();
    void setDrive();
    void setDriveOf_data();
    void setDriveOf();
    void userPickNotifies();
    void setDrivesKeepsCurrent();
};

void TestDriveList::pickableVolumes_data() {
    QTest::addColumn<QString>("root");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("pickable");

    QTest::newRow("root") << "/" << QByteArray("ext4") << true;
    QTest::newRow("container root") << "/" << QByteArray("overlay") << true;
    QTest::newRow("usb stick") << "/media/anna/STICK" << QByteArray("vfat") << true;
    QTest::newRow("stick under /run/media")
        << "/run/media/anna/STICK" << QByteArray("exfat") << true;
    QTest::newRow("data disk") << "/mnt/data" << QByteArray("ext4") << true;
    QTest::newRow("ntfs through fuse") << "/mnt/windows" << QByteArray("fuseblk") << true;
    QTest::newRow("home volume") << "/home" << QByteArray("btrfs") << true;
    QTest::newRow("network share") << "/mnt/share" << QByteArray("cifs") << true;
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

void TestDriveList::pickableVolumes() {
    QFETCH(QString, root);
    QFETCH(QByteArray, type);
    QFETCH(bool, pickable);
    QCOMPARE(IsPickableVolume(root, type), pickable);
}

void TestDriveList::systemDrives() {
    const QList<Drive> drives = SystemDrives();
    QVERIFY(!drives.isEmpty());
    QCOMPARE(drives.first().root, QDir::rootPath());

    QStringList roots;
    for (const Drive& drive : drives) {
        QVERIFY2(QFileInfo(drive.root).isDir(), qPrintable(drive.root));
        roots << drive.root;
    }
    QVERIFY(roots.contains(QStorageInfo(QDir::currentPath()).rootPath()));
    QCOMPARE(roots.removeDuplicates(), 0);
}

void TestDriveList::driveText_data() {
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::newRow("no label") << "/"
                              << ""
                              << "/";
    QTest::newRow("label") << "/media/stick"
                           << "STICK"
                           << "/media/stick [STICK]";
}

void TestDriveList::driveText() {
    QFETCH(QString, root);
    QFETCH(QString, label);
    QFETCH(QString, text);
    QCOMPARE(DriveText({root, label}), text);
}

void TestDriveList::setDrive_data() {
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("current");
    QTest::newRow("listed root") << "/mnt/b"
                                 << "/mnt/b";
    QTest::newRow("with trailing slash") << "/mnt/b/"
                                         << "/mnt/b";
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("not listed") << "/mnt/c"
                                << "/mnt/a";
    QTest::newRow("folder on a listed drive") << "/mnt/b/x"
                                              << "/mnt/a";
    QTest::newRow("drive letter") << "c:\\"
                                  << "/mnt/a";
    QTest::newRow("empty") << ""
                           << "/mnt/a";
}

void TestDriveList::setDrive() {
    QFETCH(QString, asked);
    QFETCH(QString, current);

    DriveList list;
    list.setDrives({{"/", ""}, {"/mnt/a", "A"}, {"/mnt/b", ""}});
    QVERIFY(list.setDrive("/mnt/a"));
    QSignalSpy changes(&list, &DriveList::driveChanged);

    QCOMPARE(list.setDrive(asked), current != "/mnt/a");
    QCOMPARE(list.drive(), current);
    if (current == "/mnt/a") {
        QCOMPARE(changes.size(), 0);
    } else {
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().first().toString(), current);
    }
}

void TestDriveList::setDriveOf_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("current");
    QTest::newRow("folder on a volume") << "/mnt/b/x/y"
                                        << "/mnt/b";
    QTest::newRow("volume's root") << "/mnt/b"
                                   << "/mnt/b";
    QTest::newRow("sibling with a longer name") << "/mnt/bb/x"
                                                << "/";
    QTest::newRow("folder on the root") << "/home/anna"
                                        << "/";
}

void TestDriveList::setDriveOf() {
    QFETCH(QString, path);
    QFETCH(QString, current);
    DriveList list;
    list.setDrives({{"/", ""}, {"/mnt/a", "A"}, {"/mnt/b", ""}});
    QVERIFY(list.setDrive("/mnt/a"));
    QVERIFY(list.setDriveOf(path));
    QCOMPARE(list.drive(), current);
}

void TestDriveList::userPickNotifies() {
    DriveList list;
    list.setDrives({{"/", ""}, {"/mnt/a", "A"}, {"/mnt/b", ""}});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy changes(&list, &DriveList::driveChanged);

    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(list.currentText(), QStringLiteral("/mnt/a [A]"));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().first().toString(), QStringLiteral("/mnt/a"));
}

void TestDriveList::setDrivesKeepsCurrent() {
    DriveList list;
    list.setDrives({{"/", ""}, {"/mnt/a", "A"}, {"/mnt/b", ""}});
    QVERIFY(list.setDrive("/mnt/b"));
    QSignalSpy changes(&list, &DriveList::driveChanged);

    list.setDrives({{"/", ""}, {"/mnt/b", "B"}});
    QCOMPARE(list.drive(), QStringLiteral("/mnt/b"));
    list.setDrives({{"/", ""}, {"/mnt/c", ""}});
    QCOMPARE(list.drive(), QStringLiteral("/"));
    QCOMPARE(changes.size(), 0);
}

QTEST_MAIN(TestDriveList)
#include "tst_drivelist.moc"
