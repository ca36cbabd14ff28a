// Posting one notice file: what reaches the store, the run log and the work file.
#include <QDir>
#include <QFile>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "posting/noticeparser.h"
#include "posting/notopenstore.h"
#include "posting/numberreader.h"
#include "posting/postingrun.h"
#include "posting/workfile.h"
#include "support/programfolder.h"
#include "support/recordinglog.h"

using namespace Posting;
using TestSupport::Notice;
using TestSupport::ProgramFolder;
using TestSupport::RecordingLog;

namespace {

// A program folder with a database, a notice folder, and one parse at a time.
struct Bench {
    // Holds the database and the work file, while the folder below holds the incoming notices, so
    // a notice never lies beside the program's own files.
    ProgramFolder program;
    ProgramFolder notices;
    // Stands in until a database is opened, so `store` is never null. Its text turns up in the
    // reason that noStoreFailsEveryNotice expects.
    std::unique_ptr<CustomerStore> store =
        std::make_unique<NotOpenStore>(QStringLiteral("no database file in the test"));
    // Built from program.path(), so `program` must stay declared above it: members are initialised
    // in the order of declaration.
    WorkFile workFile{WorkFilePath(program.path())};
    // The C locale fixes the decimal sign, so amounts read the same on every machine.
    NumberReader numbers{QLocale::c()};
    RecordingLog log;

    explicit Bench(bool withDatabase = true) {
        if (withDatabase) {
            program.makeDatabase();
            store = program.openStore();
        }
    }

    QString write(const QString& name, const QByteArray& bytes) {
        return TestSupport::WriteFile(notices.path(), name, bytes);
    }

    void parse(const QString& path) { ParseNoticeFile(path, {*store, workFile, numbers, log}); }
};

}  // namespace

// Each test that parses builds its own Bench and so starts with an empty log and, where it has a
// database, an empty table.
class TestNoticeParser : public QObject {
    Q_OBJECT

private slots:
    void savesTheRowAndLogsThePathAsReceived() {
        Bench bench;
        // The blank and the capital letter in the name must come through to the log line
        // unchanged.
        const QString path = bench.write(QStringLiteral("Order 1.plx"), Notice().bytes());
        bench.parse(path);
        QCOMPARE(bench.log.lines(), QStringList{"Parsed " + path + " ! ! !"});
        QCOMPARE(bench.store->rowCount(), 1);
    }

    void workFileHoldsTheBodyAndOneLineEnd() {
        Bench bench;
        Notice notice;
        notice.lineEnd = "\n";
        const QByteArray bytes = notice.bytes() + "   ";
        bench.parse(bench.write(QStringLiteral("a.plx"), bytes));
        // "registered by:" is 14 bytes long, so `body` starts right behind the colon.
        QByteArray body = bytes.mid(bytes.indexOf("registered by:") + 14);
        body.chop(3);  // trailing blanks are not part of the body
        // The notice's own LF line ends stay as they came; only the one added at the end is CR LF.
        QCOMPARE(TestSupport::ReadFile(bench.workFile.path()), body + "\r\n");
    }

    void duplicateIsSilent() {
        Bench bench;
        const QString path = bench.write(QStringLiteral("a.plx"), Notice().bytes());
        bench.parse(path);
        bench.parse(path);
        // The second parse fails on the key yet adds neither a success line nor an error line, so
        // one entry remains.
        QCOMPARE(bench.log.entries.size(), 1);
        QCOMPARE(bench.store->rowCount(), 1);
    }

    void fileWithoutHeaderLeavesEverythingAlone() {
        Bench bench;
        // Earlier content shows whether the work file was touched: opening it for writing before a
        // header is found would empty it.
        TestSupport::WriteFile(bench.program.path(), QStringLiteral("cis2db.txt"), "earlier");
        bench.parse(bench.write(QStringLiteral("a.plx"), "From: someone\r\nSubject: hi\r\n"));
        bench.parse(bench.write(QStringLiteral("empty.plx"), QByteArray()));
        // A path that leads to no file is passed over in silence, unlike a file that exists but
        // cannot be read; see unreadableNoticeFails.
        bench.parse(bench.notices.path() + QStringLiteral("/gone.plx"));
        QVERIFY(bench.log.entries.isEmpty());
        QCOMPARE(TestSupport::ReadFile(bench.workFile.path()), QByteArray("earlier"));
        QCOMPARE(bench.store->rowCount(), 0);
    }

    void sizeLimit_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("saved");
        // The limit is inclusive: 32,767 bytes are still saved and one byte more fails.
        QTest::newRow("32,767 bytes") << qint64(32767) << true;
        QTest::newRow("32,768 bytes") << qint64(32768) << false;
        QTest::newRow("100 MB") << qint64(100) * 1024 * 1024 << false;
    }
    void sizeLimit() {
        QFETCH(qint64, size);
        QFETCH(bool, saved);
        Bench bench;
        const QString path = bench.write(QStringLiteral("big.plx"), Notice().bytes());
        // The complete notice stays at the front, so only the size can make the larger files fail.
        QVERIFY(QFile::resize(path, size));  // NUL bytes after the notice, sparse on disk
        bench.parse(path);
        QCOMPARE(bench.store->rowCount(), saved ? 1 : 0);
        QCOMPARE(bench.log.entries.size(), 1);
        QCOMPARE(bench.log.entries[0].outcome,
                 saved ? RunLogEntry::Outcome::Parsed : RunLogEntry::Outcome::Failed);
    }

    // The rows fail at different stages: turning a value into a number, finding the colon that
    // starts the body, and counting the body's lines.
    void failuresGetTheLineWithThePathInUpperCase_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        Notice words;
        words.copies = " some";
        QTest::newRow("not a number") << words.bytes() << "line 17";
        QTest::newRow("no colon after the header")
            << QByteArray("The following shareware has been registered by nobody") << "colon";
        QTest::newRow("body too short")
            << QByteArray("The following shareware has been registered by:\r\nName: x") << "lines";
    }
    void failuresGetTheLineWithThePathInUpperCase() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        Bench bench;
        const QString path = bench.write(QStringLiteral("Müller.plx"), bytes);
        bench.parse(path);
        // The whole path is put in upper case, folders included, and "ü" becomes "Ü". The line is
        // compared in full, so the reason must stay out of it and is found only in the entry.
        QCOMPARE(bench.log.lines(),
                 QStringList{"< < < ERROR PARSING " + path.toUpper() + " > > >"});
        QVERIFY2(bench.log.entries[0].reason.contains(reason),
                 qPrintable(bench.log.entries[0].reason));
        QCOMPARE(bench.store->rowCount(), 0);
    }

    void failedNoticeDoesNotHinderTheNext() {
        Bench bench;
        Notice bad;
        bad.fee = " free";
        bench.parse(bench.write(QStringLiteral("a.plx"), bad.bytes()));
        bench.parse(bench.write(QStringLiteral("b.plx"), Notice().bytes()));
        QCOMPARE(bench.log.entries.size(), 2);
        // The good notice comes second, so entry 1 is its own. With a row count of 1, this shows
        // that the failed notice left no half-filled row to disturb the next.
        QCOMPARE(bench.log.entries[1].outcome, RunLogEntry::Outcome::Parsed);
        QCOMPARE(bench.store->rowCount(), 1);
    }

    void noStoreFailsEveryNotice() {
        // Without a database the NotOpenStore stays in place, and the failure comes from it, not
        // from the notice.
        Bench bench(false);
        bench.parse(bench.write(QStringLiteral("a.plx"), Notice().bytes()));
        QCOMPARE(bench.log.entries.size(), 1);
        QCOMPARE(bench.log.entries[0].outcome, RunLogEntry::Outcome::Failed);
        QCOMPARE(bench.log.entries[0].reason,
                 QStringLiteral("no customer database is open: no database file in the test"));
    }

    void unwritableWorkFileFailsTheNotice() {
        Bench bench;
        // A folder cannot be opened as a file for writing, whoever runs the test, so no check for
        // root is needed here.
        QDir(bench.program.path()).mkdir(QStringLiteral("cis2db.txt"));  // a folder in its way
        bench.parse(bench.write(QStringLiteral("a.plx"), Notice().bytes()));
        QCOMPARE(bench.log.entries.size(), 1);
        QVERIFY(bench.log.entries[0].reason.contains(QStringLiteral("work file")));
        // No row may be saved when its body could not be written to the work file.
        QCOMPARE(bench.store->rowCount(), 0);
    }

    void unreadableNoticeFails() {
#ifdef Q_OS_UNIX
        // Root can read a file whatever its permissions, so the notice would be posted and the
        // test would fail for no good reason.
        if (geteuid() == 0) {
            QSKIP("file permissions do not bind root");
        }
#endif
        Bench bench;
        const QString path = bench.write(QStringLiteral("a.plx"), Notice().bytes());
        // An empty set of flags takes away every permission, the owner's right to read included.
        QFile::setPermissions(path, QFileDevice::Permissions());
        bench.parse(path);
        QCOMPARE(bench.log.entries.size(), 1);
        QCOMPARE(bench.log.entries[0].outcome, RunLogEntry::Outcome::Failed);
    }
};

QTEST_GUILESS_MAIN(TestNoticeParser)
#include "tst_noticeparser.moc"
