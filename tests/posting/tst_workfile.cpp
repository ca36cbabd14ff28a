// The work file is rewritten in place for speed; after every write it must hold exactly the last
// content, whatever came before it.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "posting/workfile_p.h"
#include "support/notices.h"

using Posting::WorkFile;

namespace {

// Passes the content with its size and logs the error text, so that a failed QVERIFY around this
// call comes with the reason.
bool Replace(WorkFile& work, const QByteArray& content) {
    QString error;
    const bool written = work.replaceContent({content.constData(), size_t(content.size())}, &error);
    if (!written) {
        qWarning("%s", qPrintable(error));
    }
    return written;
}

}  // namespace

// Each test drives a fresh WorkFile in a temporary folder of its own, then reads the file back by
// its path, so the check rests on what is on disk and not on what the WorkFile reports.
class TestWorkFile : public QObject {
    Q_OBJECT

private slots:
    void holdsExactlyTheLastContent_data() {
        QTest::addColumn<QList<QByteArray>>("contents");
        // Going from 500 bytes to 4 leaves 496 old bytes behind unless the file is cut; the last
        // step must leave it empty.
        QTest::newRow("long, short, longer, empty")
            << QList<QByteArray>{QByteArray(500, 'a'), "bb\r\n", QByteArray(900, 'c'), ""};
        QTest::newRow("same length") << QList<QByteArray>{"1234\r\n", "abcd\r\n"};
        QTest::newRow("one byte shorter") << QList<QByteArray>{"abcdef", "abcde"};
    }
    void holdsExactlyTheLastContent() {
        QFETCH(QList<QByteArray>, contents);
        QTemporaryDir program;
        WorkFile work(program.path() + QStringLiteral("/cis2db.txt"));
        // One WorkFile serves the whole list, so whatever state it keeps from one write is carried
        // into the next.
        for (const QByteArray& content : contents) {
            QVERIFY(Replace(work, content));
            QCOMPARE(TestSupport::ReadFile(work.path()), content);
        }
    }

    void leftoverFileIsReplaced() {
        QTemporaryDir program;
        const QString path = TestSupport::WriteFile(program.path(), QStringLiteral("cis2db.txt"),
                                                    QByteArray(3000, 'x'));
        // With read permission alone, an ordinary open for writing is refused, yet the content
        // must still be replaced.
        QFile::setPermissions(path, QFileDevice::ReadOwner);
        WorkFile work(path);
        QVERIFY(Replace(work, "short\r\n"));
        QCOMPARE(TestSupport::ReadFile(path), QByteArray("short\r\n"));
    }

    void fileRewrittenFromOutsideIsStillCut() {
        QTemporaryDir program;
        WorkFile work(program.path() + QStringLiteral("/cis2db.txt"));
        QVERIFY(Replace(work, "first\r\n"));
        // The WorkFile last wrote 7 bytes, and the next content has 8. A cut decided by that
        // remembered length would be skipped and leave 2992 of these bytes behind.
        TestSupport::WriteFile(program.path(), QStringLiteral("cis2db.txt"), QByteArray(3000, 'x'));
        QVERIFY(Replace(work, "second\r\n"));
        QCOMPARE(TestSupport::ReadFile(work.path()), QByteArray("second\r\n"));
    }

    void removeThenWriteAgain() {
        QTemporaryDir program;
        WorkFile work(program.path() + QStringLiteral("/cis2db.txt"));
        QVERIFY(Replace(work, "first\r\n"));
        work.remove();
        QVERIFY(!QFile::exists(work.path()));
        work.remove();  // a missing file is no failure
        // The file is gone by now, so this write has to create it again.
        QVERIFY(Replace(work, "again\r\n"));
        QCOMPARE(TestSupport::ReadFile(work.path()), QByteArray("again\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestWorkFile)
#include "tst_workfile.moc"
