// Posting one notice file: what reaches the store, the run log and the work file.
#include <QDir>
#include <QFile>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "customer/notopenstore.h"
#include "posting/batch_p.h"
#include "posting/noticefile_p.h"
#include "posting/noticeposting_p.h"
#include "posting/numberreader_p.h"
#include "posting/postingrun.h"
#include "posting/workfile_p.h"
#include "support/programfolder.h"
#include "support/recordinglog.h"

using namespace Posting;
using namespace Customer;
using TestSupport::Notice;
using TestSupport::ProgramFolder;
using TestSupport::RecordingLog;

namespace {

// A program folder with a database, a notice folder, and one parse at a time.
struct Bench {
    // Declared before the work file, whose path is taken from this folder during initialisation.
    ProgramFolder program;
    ProgramFolder notices;
    // Keeps `store` usable when setUp opens no database or fails early. Posting against it fails
    // with this text in the reason.
    std::unique_ptr<CustomerStore> store =
        std::make_unique<NotOpenStore>(QStringLiteral("no database file in the test"));
    WorkFile workFile{WorkFilePath(program.path())};
    NumberReader numbers{QLocale::c()};
    RecordingLog log;

    /// Makes the folders and, `withDatabase`, the database, and opens it; false, with the
    /// reason as a warning, when any of it fails.
    [[nodiscard]] bool setUp(bool withDatabase = true) {
        // Checked here and not in a constructor, because only a returned value lets the test stop
        // itself with QVERIFY.
        if (!program.isValid() || !notices.isValid()) {
            return false;
        }
        // The NotOpenStore is left in place on purpose, and this still counts as a successful
        // setup.
        if (!withDatabase) {
            return true;
        }
        if (!program.makeDatabase()) {
            return false;
        }
        store = program.openStore();
        // A returned store does not prove that the database was opened, so it is asked before any
        // test relies on it.
        return TestSupport::IsOpen(*store);
    }

    QString write(const QString& name, const QByteArray& bytes) {
        return TestSupport::WriteFile(notices.path(), name, bytes);
    }

    /// Posts the notice at `path` in a batch of its own.
    void parse(const QString& path) {
        RunSummary summary;
        // The log, the batch log and the guard build on one another, so they are declared in this
        // order. They are destroyed in reverse, which keeps the store and both logs alive until
        // the guard is gone.
        BatchLog batchLog(log, summary, nullptr);
        BatchGuard batch(*store, batchLog, false);
        PreparedNotice notice;
        // Set by hand before the read; it is the path the tests expect to find in the log lines.
        notice.read.name = path;
        ReadNoticeFile(path, &notice.read);
        // Reading and preparing come before the batch begins and are given neither the store nor
        // the work file. Only PostNotice can change those two.
        PrepareNotice(numbers, &notice);
        batch.begin();
        PostNotice(notice, {batch, workFile, batchLog});
        // The tests look at the log and the row count as soon as this method returns, so the batch
        // has to be finished here.
        batch.commit();
    }
};

}  // namespace

// Setup is checked first in each test, so a folder or database that could not be made is reported
// as such and not as a posting error.
class TestNoticePosting : public QObject {
    Q_OBJECT

private slots:
    void savesTheRowAndLogsThePathAsReceived() {
        Bench bench;
        QVERIFY(bench.setUp());
        const QString path = bench.write(QStringLiteral("Order 1.plx"), Notice().bytes());
        bench.parse(path);
        // Compares the complete list, so a second line for the same notice would fail the test as
        // well.
        QCOMPARE(bench.log.lines(), QStringList{"Parsed " + path + " ! ! !"});
        QCOMPARE(bench.store->rowCount(), 1);
    }

    void workFileHoldsTheBodyAndOneLineEnd() {
        Bench bench;
        QVERIFY(bench.setUp());
        Notice notice;
        notice.lineEnd = "\n";
        // Three blanks are added behind the notice to show that they do not reach the work file.
        const QByteArray bytes = notice.bytes() + "   ";
        bench.parse(bench.write(QStringLiteral("a.plx"), bytes));
        QByteArray body = bytes.mid(bytes.indexOf("registered by:") + 14);
        body.chop(3);  // trailing blanks are not part of the body
        QCOMPARE(TestSupport::ReadFile(bench.workFile.path()), body + "\r\n");
    }

    void duplicateIsSilent() {
        Bench bench;
        QVERIFY(bench.setUp());
        const QString path = bench.write(QStringLiteral("a.plx"), Notice().bytes());
        bench.parse(path);
        // This is a new batch with a new summary, so the duplicate can be recognised only by what
        // the first one left in the database.
        bench.parse(path);
        QCOMPARE(bench.log.entries.size(), 1);
        QCOMPARE(bench.store->rowCount(), 1);
    }

    void fileWithoutHeaderLeavesEverythingAlone() {
        Bench bench;
        QVERIFY(bench.setUp());
        // Gives the work file a content that would be lost if any of the three parses below wrote
        // to it.
        TestSupport::WriteFile(bench.program.path(), QStringLiteral("cis2db.txt"), "earlier");
        bench.parse(bench.write(QStringLiteral("a.plx"), "From: someone\r\nSubject: hi\r\n"));
        // An empty file has no header, so it is skipped like any other file that is not a notice
        // and is not reported as damaged.
        bench.parse(bench.write(QStringLiteral("empty.plx"), QByteArray()));
        bench.parse(bench.notices.path() + QStringLiteral("/gone.plx"));
        QVERIFY(bench.log.entries.isEmpty());
        QCOMPARE(TestSupport::ReadFile(bench.workFile.path()), QByteArray("earlier"));
        QCOMPARE(bench.store->rowCount(), 0);
    }

    void sizeLimit_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("saved");
        // The last size that fits and the first that does not; the third row shows that a very
        // large file is turned away in the same manner.
        QTest::newRow("32,767 bytes") << qint64(32767) << true;
        QTest::newRow("32,768 bytes") << qint64(32768) << false;
        QTest::newRow("100 MB") << qint64(100) * 1024 * 1024 << false;
    }
    void sizeLimit() {
        QFETCH(qint64, size);
        QFETCH(bool, saved);
        Bench bench;
        QVERIFY(bench.setUp());
        const QString path = bench.write(QStringLiteral("big.plx"), Notice().bytes());
        QVERIFY(QFile::resize(path, size));  // NUL bytes after the notice, sparse on disk
        bench.parse(path);
        QCOMPARE(bench.store->rowCount(), saved ? 1 : 0);
        // Exactly one entry in either case: a file that is too large is reported and not skipped
        // like one without a header.
        QCOMPARE(bench.log.entries.size(), 1);
        QCOMPARE(bench.log.entries[0].outcome,
                 saved ? RunLogEntry::Outcome::Saved : RunLogEntry::Outcome::Failed);
        if (!saved) {
            // The reason names the real size, for example 32768, so it has to come from the file's
            // length and not from the number of bytes read up to the limit.
            QCOMPARE(
                bench.log.entries[0].reason,
                QStringLiteral("the file holds %1 bytes; a notice holds at most 32767").arg(size));
        }
    }

    void failuresGetTheLineWithThePathInUpperCase_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        Notice words;
        words.copies = " some";
        // Only a piece of each reason is given, enough to tell which check refused the notice
        // while leaving the wording free.
        QTest::newRow("not a number") << words.bytes() << "line 17";
        QTest::newRow("no colon after the header")
            << QByteArray("The following shareware has been registered by nobody") << "colon";
        // The header and its colon are found here, so the failure comes from the count of lines
        // and not from the search.
        QTest::newRow("body too short")
            << QByteArray("The following shareware has been registered by:\r\nName: x") << "lines";
    }
    void failuresGetTheLineWithThePathInUpperCase() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        Bench bench;
        QVERIFY(bench.setUp());
        const QString path = bench.write(QStringLiteral("Müller.plx"), bytes);
        bench.parse(path);
        // Upper case applies to error lines only; savesTheRowAndLogsThePathAsReceived expects the
        // path unchanged.
        QCOMPARE(bench.log.lines(),
                 QStringList{"< < < ERROR PARSING " + path.toUpper() + " > > >"});
        QVERIFY2(bench.log.entries[0].reason.contains(reason),
                 qPrintable(bench.log.entries[0].reason));
        QCOMPARE(bench.store->rowCount(), 0);
    }

    void failedNoticeDoesNotHinderTheNext() {
        Bench bench;
        QVERIFY(bench.setUp());
        Notice bad;
        // A word where an amount belongs, so the notice has a valid body and fails only when its
        // fee is read.
        bad.fee = " free";
        bench.parse(bench.write(QStringLiteral("a.plx"), bad.bytes()));
        bench.parse(bench.write(QStringLiteral("b.plx"), Notice().bytes()));
        QCOMPARE(bench.log.entries.size(), 2);
        QCOMPARE(bench.log.entries[1].outcome, RunLogEntry::Outcome::Saved);
        // Just the second notice is stored: the failed one left nothing behind, and its batch did
        // not block the next.
        QCOMPARE(bench.store->rowCount(), 1);
    }

    void noStoreFailsEveryNotice() {
        Bench bench;
        QVERIFY(bench.setUp(false));
        bench.parse(bench.write(QStringLiteral("a.plx"), Notice().bytes()));
        QCOMPARE(bench.log.entries.size(), 1);
        QCOMPARE(bench.log.entries[0].outcome, RunLogEntry::Outcome::Failed);
        // The fixed beginning comes from the posting code and the rest from the NotOpenStore made
        // in Bench, so the log tells why there is no database.
        QCOMPARE(bench.log.entries[0].reason,
                 QStringLiteral("no customer database is open: no database file in the test"));
    }

    void unwritableWorkFileFailsTheNotice() {
        Bench bench;
        QVERIFY(bench.setUp());
        // Uses the work file's own name, so opening it for writing must fail.
        QDir(bench.program.path()).mkdir(QStringLiteral("cis2db.txt"));  // a folder in its way
        bench.parse(bench.write(QStringLiteral("a.plx"), Notice().bytes()));
        QCOMPARE(bench.log.entries.size(), 1);
        QVERIFY2(bench.log.entries[0].reason.contains(QStringLiteral("work file")),
                 qPrintable(bench.log.entries[0].reason));
        // The notice itself is valid, so a row here would mean that the store was filled although
        // the work file had failed.
        QCOMPARE(bench.store->rowCount(), 0);
    }

    void unreadableNoticeFails() {
#ifdef Q_OS_UNIX
        // Permissions do not stop root from reading, so the failure expected below would not
        // happen.
        if (geteuid() == 0) {
            QSKIP("file permissions do not bind root");
        }
#endif
        Bench bench;
        QVERIFY(bench.setUp());
        const QString path = bench.write(QStringLiteral("a.plx"), Notice().bytes());
        // The file stays in its folder but nobody may read it. This must be logged as a failure,
        // while a missing file is passed over.
        QFile::setPermissions(path, QFileDevice::Permissions());
        bench.parse(path);
        QCOMPARE(bench.log.entries.size(), 1);
        QCOMPARE(bench.log.entries[0].outcome, RunLogEntry::Outcome::Failed);
        // Only the beginning is compared, which leaves the rest of the reason free to differ
        // between systems.
        QVERIFY2(bench.log.entries[0].reason.startsWith(QStringLiteral("cannot read the file: ")),
                 qPrintable(bench.log.entries[0].reason));
    }
};

QTEST_GUILESS_MAIN(TestNoticePosting)
#include "tst_noticeposting.moc"
