// Tests of the drive list: finding a drive by its root or by a path in it, keeping the current
// drive, and its change notice.
#include <QSignalSpy>
#include <QTest>

#include "ui/drivelist_p.h"

// Each test fills a DriveList with root and label pairs, then changes the current drive by call,
// by key or by a new list. The signal spies are attached after the setup, so they count only
// notices from the step under test.
class TestDriveList : public QObject {
    Q_OBJECT

private slots:
    void setDrive_data();
    void setDrive();
    void setDriveOf_data();
    void setDriveOf();
    void userPickNotifies();
    void setDrivesKeepsCurrent();
};

void TestDriveList::setDrive_data() {
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("current");
    QTest::newRow("listed root") << "/mnt/b"
                                 << "/mnt/b";
    QTest::newRow("with trailing slash") << "/mnt/b/"
                                         << "/mnt/b";
    QTest::newRow("root") << "/"
                          << "/";
    // From here on the rows are refusals, marked by the starting drive /mnt/a as the expected one.
    // setDrive wants a listed root itself, so a folder on a listed drive is refused; setDriveOf
    // accepts such paths.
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

    // The expected drive also gives the expected result: anything but /mnt/a means the call
    // succeeded and sent one notice carrying the new root.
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
    // Roots match by whole path parts: /mnt/bb/x begins with the text /mnt/b but is not inside it,
    // so the root drive takes it.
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
    // No row expects /mnt/a, so a call that leaves the drive alone fails.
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

    // The list starts on its first drive, so one Down reaches the second. Its text shows the label
    // in brackets, while the notice carries the bare root.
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

    // /mnt/b moves from the third place to the second and gains a label, so it has to be kept by
    // its root, not by its position. When it is gone, the first drive becomes current. Neither
    // refill sends a notice.
    list.setDrives({{"/", ""}, {"/mnt/b", "B"}});
    QCOMPARE(list.drive(), QStringLiteral("/mnt/b"));
    list.setDrives({{"/", ""}, {"/mnt/c", ""}});
    QCOMPARE(list.drive(), QStringLiteral("/"));
    QCOMPARE(changes.size(), 0);
}

QTEST_MAIN(TestDriveList)
#include "tst_drivelist.moc"
