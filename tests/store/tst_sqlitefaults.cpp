// What other programs and hard stops do to a run: locks, open readers, a second run at the same
// time, a kill part way, a work file that cannot be written; and the file a new database is.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "posting/postingrun.h"
#include "support/cliprogram.h"
#include "support/ordinaryuser.h"
#include "support/recordinglog.h"
#include "support/smallfilesystem.h"

using namespace Posting;
using namespace TestSupport;

namespace {

// Another program's connection to the database.
class OtherConnection {
public:
    // The connection name is fixed, so only one object of this type may live at a time. With the
    // busy timeout at 0, a locked database is reported at once instead of after a wait.
    explicit OtherConnection(const QString& path) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QVERIFY(db.open());
    }
    // Qt wants no handle or query left on a connection when it is removed. The temporary handle
    // goes at the end of the first statement, and callers must declare their queries after this
    // object so that they are destroyed before it.
    ~OtherConnection() {
        QSqlDatabase::database(kName).close();
        QSqlDatabase::removeDatabase(kName);
    }
    // A failed statement only prints a warning. The query comes back without a row, so the caller
    // notices when next() returns false.
    QSqlQuery exec(const QString& sql) {
        QSqlQuery query(QSqlDatabase::database(kName));
        if (!query.exec(sql)) {
            qWarning("%s failed", qPrintable(sql));
        }
        return query;
    }

private:
    static inline const QString kName = QStringLiteral("other-program");
};

// Opens and closes a connection of its own, so it sees committed rows only and leaves no lock
// behind. A failed query gives -1, which a test can tell from the 0 of an empty table.
qint64 Count(const QString& path) {
    OtherConnection other(path);
    QSqlQuery query = other.exec(QStringLiteral("SELECT count(*) FROM Customer"));
    return query.next() ? query.value(0).toLongLong() : -1;
}

}  // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for its namesake. Each test makes its own folders and database, so none depends on what
// another left.
class TestSqliteFaults : public QObject {
    Q_OBJECT

private slots:
    void lockHeldPastTheBusyTimeoutFailsTheNoticesUntilReleased() {
        ProgramFolder program;
        QVERIFY(program.makeDatabase());
        ProgramFolder notices;
        WriteNotices(notices.path(), 3);
        // The store opens before the lock is taken, so the failures below come from posting and
        // not from opening.
        auto store = program.openStore();
        {
            OtherConnection writer(program.databasePath());
            // IMMEDIATE takes the write lock here, without a row being written. A plain BEGIN
            // would lock nothing until its first statement, and the notices would go in.
            writer.exec(QStringLiteral("BEGIN IMMEDIATE"));
            RecordingLog log;
            const RunSummary locked = PostFolder(notices.path(), *store, program.path(), log);
            QCOMPARE(log.entries.size(), 3);
            for (const RunLogEntry& entry : log.entries) {
                QCOMPARE(entry.outcome, RunLogEntry::Outcome::Failed);
                QVERIFY2(entry.reason.contains(QStringLiteral("locked")), qPrintable(entry.reason));
            }
            QCOMPARE(locked.newCustomers(), 0);
            writer.exec(QStringLiteral("ROLLBACK"));
        }
        // The same store is used again after the lock is gone. All 3 notices must now count as
        // new, which shows that the failed run stored none of them and left the store usable.
        RecordingLog log;
        QCOMPARE(PostFolder(notices.path(), *store, program.path(), log).newCustomers(), 3);
    }

    void readerInTheShellDoesNotFailANotice() {
        ProgramFolder program;
        QVERIFY(program.makeDatabase());
        ProgramFolder notices;
        WriteNotices(notices.path(), 600);
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {program.databasePath()});
        QVERIFY2(shell.waitForStarted(), "the sqlite3 shell is needed");
        // BEGIN alone takes no lock; the SELECT starts the read. The transaction then stays open
        // for as long as the shell waits for more input.
        shell.write("BEGIN;\nSELECT count(*) FROM Customer;\n");
        // The count printed by the shell proves that its read has begun before the store opens.
        QVERIFY(shell.waitForReadyRead());

        auto store = program.openStore();
        RecordingLog log;
        const RunSummary summary = PostFolder(notices.path(), *store, program.path(), log);
        QCOMPARE(summary.failures, 0);
        QCOMPARE(summary.newCustomers(), 600);
        // The end of its input makes the shell exit, which also ends the transaction it held
        // through the whole run.
        shell.closeWriteChannel();
        QVERIFY(shell.waitForFinished());
    }

    // A reader that starts while a run goes on or ends, with no busy timeout, is never turned
    // away; and the database file alone, copied once the last run has ended, holds every row.
    // The store is opened while the reader waits: two connections that open at one moment with
    // no other open may meet in the engine's start-up of its shared memory, whoever they are.
    void readersNeverWaitForARunsEnd() {
        ProgramFolder program;
        QVERIFY(program.makeDatabase());
        std::atomic<bool> reading{true};
        std::atomic<int> reads{0};
        // Held by whichever thread is opening the database, so that the reader and the store never
        // open at the same moment.
        std::mutex opening;
        // Written by the reader thread without a lock of its own, so the test may look at it only
        // after the join.
        QStringList refusals;
        std::thread reader([&] {
            // A Qt database connection may be used only in the thread that made it, so the reader
            // adds, uses and removes its own.
            const QString name = QStringLiteral("reader");
            while (reading) {
                {
                    const std::lock_guard<std::mutex> notOpening(opening);
                    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                    db.setDatabaseName(program.databasePath());
                    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
                    QSqlQuery count(db);
                    if (db.open() && count.exec(QStringLiteral("SELECT count(*) FROM Customer"))) {
                        ++reads;
                    } else if (refusals.size() < 5) {
                        refusals << db.lastError().text() + count.lastError().text();
                    }
                }
                // Comes after the inner block because the handle and the query must be gone before
                // the connection is removed.
                QSqlDatabase::removeDatabase(name);
            }
        });
        const auto stopReading = [&] {
            reading = false;
            if (reader.joinable()) {
                reader.join();
            }
        };
        // A failed check returns from the test early, and destroying a thread that can still be
        // joined ends the whole program. The guard is declared last, so it joins the reader before
        // anything the reader uses is destroyed.
        const auto stopsOnFailure = qScopeGuard(stopReading);
        constexpr int kRuns = 8;
        constexpr int kNoticesPerRun = 600;
        for (int run = 0; run < kRuns; ++run) {
            ProgramFolder notices;
            // The third argument moves each run past the notices of the one before: run 2 starts
            // at 2 * 600 = 1200. Without it, later runs would meet notices already stored and
            // report fewer than 600 new customers.
            WriteNotices(notices.path(), kNoticesPerRun, run * kNoticesPerRun);
            RecordingLog log;
            std::unique_lock<std::mutex> readerWaits(opening);
            auto store = program.openStore();
            // Released before posting, so that the reader opens and counts while the run writes.
            readerWaits.unlock();
            QCOMPARE(PostFolder(notices.path(), *store, program.path(), log).newCustomers(),
                     kNoticesPerRun);
            store.reset();
            // The store has closed: the reader starts a few times over before the next run.
            const int readsAtTheEnd = reads;
            // At least 11 more reads must succeed with the store closed, so the moment just after
            // a run's end is covered as well as the run itself.
            QTRY_VERIFY(reads > readsAtTheEnd + 10);
        }
        stopReading();
        QVERIFY2(refusals.isEmpty(), qPrintable(refusals.join(u'\n')));

        QTemporaryDir copy;
        QVERIFY(copy.isValid());
        const QString alone = copy.filePath(QStringLiteral("tavik.mdb"));
        // Only the main file is copied. Rows still waiting in a side file would be missing from
        // the count, which must be 8 * 600 = 4800.
        QVERIFY(QFile::copy(program.databasePath(), alone));
        QCOMPARE(Count(alone), kRuns * kNoticesPerRun);
    }

    void twoRunsAtOnceStoreEveryNoticeOnce() {
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(cli.folder().makeDatabase());
        ProgramFolder notices;
        WriteNotices(notices.path(), 2000);
        QProcess first;
        QProcess second;
        QVERIFY(cli.start(first, {"post", notices.path()}));
        // Both processes are started before either is waited for, so that they work on the same
        // notices together.
        QVERIFY(cli.start(second, {"post", notices.path()}));
        QVERIFY(first.waitForFinished(120000));
        QVERIFY(second.waitForFinished(120000));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);

        // Each run's summary counts its own rows only, however the two interleave.
        QSet<QString> parsed;
        qint64 reported = 0;
        for (QProcess* run : {&first, &second}) {
            const QStringList lines = QString::fromUtf8(run->readAllStandardOutput()).split(u'\n');
            qint64 ownParsed = 0;
            for (const QString& line : lines) {
                if (line.startsWith(QStringLiteral("Parsed "))) {
                    // The set is shared by both runs, so a notice reported by both fails here. If
                    // the first run stores 1200 notices, the second must report the other 800.
                    QVERIFY2(!parsed.contains(line), qPrintable(line));
                    parsed.insert(line);
                    ++ownParsed;
                }
            }
            reported += ownParsed;
            const QStringList summary = lines.filter(QStringLiteral("Processed "));
            QCOMPARE(summary.size(), 1);
            // Only the run's own count is compared. The total that follows it depends on how far
            // the other run had got.
            QVERIFY2(summary.first().startsWith(
                         QStringLiteral("Processed %1 new customers : ").arg(ownParsed)),
                     qPrintable(summary.first()));
        }
        QCOMPARE(reported, 2000);
        QCOMPARE(Count(cli.folder().databasePath()), 2000);
    }

    void killedPartWayTheNextRunCompletes() {
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(cli.folder().makeDatabase());
        ProgramFolder notices;
        WriteNotices(notices.path(), 10000);
        QProcess run;
        QVERIFY(cli.start(run, {"post", notices.path()}));
        // The first output shows that the run is under way, so the kill does not land before any
        // work. A run that has already ended also stops the wait.
        QTRY_VERIFY_WITH_TIMEOUT(run.bytesAvailable() > 0 || run.state() == QProcess::NotRunning,
                                 60000);
        run.kill();  // SIGKILL
        run.waitForFinished();

        const QString db = cli.folder().databasePath();
        {
            OtherConnection other(db);
            // The check gives a single row reading "ok" when the database is sound. Opening and
            // reading it here also lets the engine recover from the kill before the rows are
            // counted.
            QSqlQuery check = other.exec(QStringLiteral("PRAGMA integrity_check"));
            QVERIFY(check.next());
            QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
        }
        const qint64 left = Count(db);
        QVERIFY2(left < 10000, "the run ended before it was killed");
        const CliResult next = cli.run({"post", notices.path()});
        QCOMPARE(next.exitCode, 0);
        // The next run must add just what is missing: with 3200 rows left by the killed run, it
        // reports 6800 new customers and 10000 in total.
        QVERIFY2(
            next.out.endsWith(QStringLiteral("Processed %1 new customers : 10000 total customers\n")
                                  .arg(10000 - left)),
            qPrintable(next.out.right(80)));
        QCOMPARE(Count(db), 10000);
    }

    void workFileThatCannotBeWrittenFailsEveryNotice() {
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(cli.folder().makeDatabase());
        // A folder under the work file's name makes opening that file for writing fail, even for
        // root, whom file permissions would not stop.
        QVERIFY(QDir(cli.folder().path()).mkdir(QStringLiteral("cis2db.txt")));
        ProgramFolder notices;
        WriteNotices(notices.path(), 3);
        const CliResult result = cli.run({"post", notices.path()});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out.count(QStringLiteral("ERROR PARSING")), 3);
        QCOMPARE(result.err.count(QStringLiteral("work file")), 3);
        QCOMPARE(Count(cli.folder().databasePath()), 0);
    }

    // A database made on a disk that fills up part way is not left half made, nor are the
    // engine's side files.
    void makeDatabaseOnAFullDiskLeavesNothing() {
        const SmallFileSystem disk(64 * 1024);
        if (!disk.whyNotMounted().isEmpty()) {
            QSKIP(qPrintable(disk.whyNotMounted()));
        }
        // Leave a single page free: less than an empty database needs.
        WriteFile(disk.path(), QStringLiteral("filler"), QByteArray(60 * 1024, 'x'));
        CliProgram cli;
        QVERIFY(cli.isReady());
        const CliResult made = cli.run({"makedb", disk.path() + QStringLiteral("/tavik.mdb")});
        QCOMPARE(made.exitCode, 2);
        QVERIFY2(made.err.contains(QStringLiteral("disk is full")), qPrintable(made.err));
        // Hidden and system entries are listed too, so that no leftover is missed.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("filler")});
    }

    // A new database takes the mode the umask gives, as any new file of the user's does, so
    // that a group that shares a folder may share its database.
    void makeDatabaseTakesTheModeTheUmaskGives_data() {
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("mode");
        // A new file asks for 0666 and loses the bits set in the umask: 022 gives 0644, 002 gives
        // 0664 and 077 gives 0600.
        QTest::newRow("022") << 022 << 0644;
        QTest::newRow("002, a shared group") << 002 << 0664;
        QTest::newRow("077") << 077 << 0600;
    }
    void makeDatabaseTakesTheModeTheUmaskGives() {
        QFETCH(int, umask);
        QFETCH(int, mode);
        CliProgram cli;
        QVERIFY(cli.isReady());
        const QString database = cli.folder().databasePath();
        // The umask belongs to the whole process and is inherited by the program started below. It
        // is put back before the first check, since a failed check returns at once and later tests
        // would keep the changed value.
        const mode_t before = ::umask(mode_t(umask));
        const CliResult made = cli.run({"makedb", database});
        ::umask(before);
        QCOMPARE(made.exitCode, 0);
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(database).constData(), &status), 0);
        // The mask drops the file type bits, which st_mode holds beside the permissions.
        QCOMPARE(int(status.st_mode & 07777), mode);
        QVERIFY(IsOpen(*cli.folder().openStore()));
    }

    // A database file that the user may only read, in a folder of theirs where the engine could
    // make its side files: a run fails every notice and writes nothing. File permissions do not
    // bind root, so root's run is an ordinary user's.
    void readOnlyDatabaseFailsEveryNotice() {
        CliProgram cli;
        QVERIFY(cli.isReady());
        const OrdinaryUser user;
        QVERIFY(user.isReady());
        ProgramFolder program;
        QVERIFY(program.makeDatabase());
        const QString database = program.databasePath();
        // Leaves reading by the owner as the only permission, so the user has to own the file to
        // read it.
        QVERIFY(QFile::setPermissions(database, QFileDevice::ReadOwner));
        QVERIFY(user.give(program.path()));
        ProgramFolder notices;
        WriteNotices(notices.path(), 2);
        // Makes sure that the user can get to the program, the database and both notices.
        // Otherwise the run could fail for a reason other than the read-only file.
        QVERIFY(OrdinaryUser::MayReach(cli.executable()) && OrdinaryUser::MayReach(database));
        for (const QString& notice : {QStringLiteral("n00000.plx"), QStringLiteral("n00001.plx")}) {
            QVERIFY(OrdinaryUser::MayReach(notices.path() + u'/' + notice));
        }

        // The database is named on the command line because it lies in a folder other than the
        // program's own.
        const CliResult posted =
            user.run(cli.executable(), {"--database", database, "post", notices.path()});
        QCOMPARE(posted.exitCode, 1);
        QCOMPARE(posted.out.count(QStringLiteral("< < < ERROR PARSING ")), 2);
        QVERIFY2(
            posted.out.endsWith(QStringLiteral("Processed 0 new customers : 0 total customers\n")),
            qPrintable(posted.out));
        QVERIFY2(posted.err.contains(QStringLiteral("the database %1 is read-only").arg(database)),
                 qPrintable(posted.err));
        QVERIFY2(posted.err.endsWith(
                     QStringLiteral("2 files: 0 saved, 0 duplicate, 2 failed, 0 not a notice\n")),
                 qPrintable(posted.err));
        QCOMPARE(Count(database), 0);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The include after it brings in
// the meta-object code for a Q_OBJECT class declared in a source file.
QTEST_GUILESS_MAIN(TestSqliteFaults)
#include "tst_sqlitefaults.moc"
