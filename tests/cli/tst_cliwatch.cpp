// postsw-cli watch as a user service runs it: notices that arrive one by one, are written in
// pieces, are moved in whole or fail first, a server that goes away, and the signal that ends it.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <signal.h>

#include "support/cliprogram.h"
#include "support/pgtestserver.h"
#include "support/unreadablerow.h"
#include "support/watchrun.h"

using TestSupport::CliProgram;
using TestSupport::CliResult;
using TestSupport::Notice;
using TestSupport::ProgramFolder;
using TestSupport::WatchRun;
using TestSupport::WriteFile;

namespace {

const QString kAnswersAgain = QStringLiteral("the database answers again");

QString Parsed(const QString& path) {
    return "Parsed " + path + " ! ! !\n";
}

QString Failed(const QString& path) {
    return "< < < ERROR PARSING " + path.toUpper() + " > > >\n";
}

QString Summary(int added, int total) {
    return QStringLiteral("Processed %1 new customers : %2 total customers\n")
        .arg(added)
        .arg(total);
}

Notice Failing(const QByteArray& id) {
    Notice notice = Notice().withId(id);
    notice.handling = " n/a";
    return notice;
}

}  // namespace

class TestCliWatch : public QObject {
    Q_OBJECT

private slots:
    // Each arrival is posted once, whole, however it came, and the signal ends the watch with
    // the summary of all it did.
    void postsEachArrivalOnce_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
        QTest::newRow("SIGINT") << int(SIGINT) << 130;
    }
    void postsEachArrivalOnce() {
        QFETCH(int, signal);
        QFETCH(int, exitCode);
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(cli.folder().makeDatabase());
        ProgramFolder notices;
        ProgramFolder elsewhere;  // on the same file system, so that a move is a rename
        const QString there = WriteFile(notices.path(), "a.plx", Notice().withId("A").bytes());
        // The settle time is long beside the pause inside a write, short beside the test.
        WatchRun watch;
        QVERIFY(watch.start(cli, {"--settle", "1500", notices.path()}));
        QVERIFY(watch.waitForOut(Parsed(there) + Summary(1, 1)));

        const QString dropped = WriteFile(notices.path(), "b.plx", Notice().withId("B").bytes());
        QVERIFY(watch.waitForOut(Parsed(dropped) + Summary(1, 2)));

        const QByteArray whole = Notice().withId("C").bytes();
        const QByteArray firstHalf = whole.left(whole.size() / 2);
        QVERIFY(HalfFails(firstHalf));
        const QString halves = notices.path() + "/c.plx";
        QFile file(halves);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(firstHalf);
        QVERIFY(file.flush());
        QThread::msleep(400);  // long enough for a watch that does not wait to take the half
        file.write(whole.mid(firstHalf.size()));
        file.close();
        QVERIFY(watch.waitForOut(Parsed(halves) + Summary(1, 3)));

        const QString movedIn = notices.path() + "/d.plx";
        QVERIFY(QFile::rename(WriteFile(elsewhere.path(), "d.plx", Notice().withId("D").bytes()),
                              movedIn));
        QVERIFY(watch.waitForOut(Parsed(movedIn) + Summary(1, 4)));

        const QString renamed = notices.path() + "/e.plx";
        QVERIFY(QFile::rename(WriteFile(notices.path(), "e.tmp", Notice().withId("E").bytes()),
                              renamed));
        QVERIFY(watch.waitForOut(Parsed(renamed) + Summary(1, 5)));

        QVERIFY(watch.stop(signal));
        QCOMPARE(watch.exitCode(), exitCode);
        for (const QString& path : {there, dropped, halves, movedIn, renamed}) {
            QCOMPARE(watch.out().count(Parsed(path)), 1);
        }
        QVERIFY(!watch.out().contains("ERROR"));
        QVERIFY(watch.out().endsWith(Summary(1, 5) + Summary(5, 5)));
        QVERIFY2(watch.err().endsWith("5 files: 5 saved, 0 duplicate, 0 failed, 0 not a notice\n"),
                 qPrintable(watch.err()));
        QCOMPARE(cli.folder().openStore()->rowCount(), 5);
    }

    // Told of nothing but the folder's own changes (the rescan is far off), the watch still
    // tries a file that got no row again once it is put right in place.
    void triesAnUnpostedFileAgainOnceItChanges_data() {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("counts");
        QTest::newRow("a failing notice")
            << Failing("F").bytes() << true
            << "2 files: 1 saved, 0 duplicate, 1 failed, 0 not a notice\n";
        QTest::newRow("a file made empty")
            << QByteArray() << false << "2 files: 1 saved, 0 duplicate, 0 failed, 1 not a notice\n";
    }
    void triesAnUnpostedFileAgainOnceItChanges() {
        QFETCH(QByteArray, first);
        QFETCH(bool, failed);
        QFETCH(QString, counts);
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(cli.folder().makeDatabase());
        ProgramFolder notices;
        WatchRun watch;
        QVERIFY(watch.start(cli, {"--settle", "500", notices.path()}));
        QVERIFY(watch.waitForOut(Summary(0, 0)));
        const QString path = WriteFile(notices.path(), "f.plx", first);
        QVERIFY(watch.waitForErr("1 files: 0 saved"));
        // The two pipes are read apart: the counts on stderr may come in before the lines
        // written to stdout ahead of them.
        QVERIFY(watch.waitForOut(Summary(0, 0), 2));
        QCOMPARE(watch.out().endsWith((failed ? Failed(path) : QString()) + Summary(0, 0)), true);

        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(Notice().withId("F").bytes());
        file.close();
        QVERIFY(watch.waitForOut(Parsed(path) + Summary(1, 1)));
        QVERIFY(watch.stop(SIGTERM));
        QCOMPARE(watch.exitCode(), 143);
        QCOMPARE(watch.out().count(Failed(path)), failed ? 1 : 0);
        QVERIFY2(watch.err().endsWith(counts), qPrintable(watch.err()));
    }

    // A notice rewritten in place tells the folder nothing; the rescan finds it. A failed
    // notice that stays as it was is not tried again at every rescan.
    void theRescanFindsWhatNoNotificationTells() {
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(cli.folder().makeDatabase());
        ProgramFolder notices;
        const QString good = WriteFile(notices.path(), "a.plx", Notice().withId("A").bytes());
        const QString bad = WriteFile(notices.path(), "b.plx", Failing("B").bytes());
        WatchRun watch;
        QVERIFY(watch.start(cli, {"--settle", "200", "--rescan", "1", notices.path()}));
        QVERIFY(watch.waitForOut(Parsed(good) + Failed(bad) + Summary(1, 1)));

        QFile file(good);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray rewritten = Notice().withId("Z").bytes();  // as long as the first
        QCOMPARE(rewritten.size(), file.size());
        file.write(rewritten);
        file.close();
        QVERIFY(watch.waitForOut(Parsed(good) + Summary(1, 2)));
        QThread::msleep(1500);  // a rescan more
        QVERIFY(watch.stop(SIGTERM));
        QCOMPARE(watch.out().count(Failed(bad)), 1);
        QVERIFY(watch.out().endsWith(Summary(1, 2) + Summary(2, 2)));
    }

    // A name that is not valid UTF-8 cannot be opened, nor read to see whether it is still: it
    // gets its failure line once, when it appears, and not again at every rescan.
    void aNameThatIsNotUtf8FailsOnce() {
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(cli.folder().makeDatabase());
        ProgramFolder notices;
        WatchRun watch;
        QVERIFY(watch.start(cli, {"--settle", "200", "--rescan", "1", notices.path()}));
        QVERIFY(watch.waitForOut(Summary(0, 0)));
        TestSupport::ByteNamedFile undecodable{notices.path(), "k\xff\xfe.plx"};
        QVERIFY(undecodable.write(Notice().withId("K").bytes()));
        const QString shown = notices.path() + QStringLiteral("/k\uFFFD\uFFFD.plx");
        QVERIFY(watch.waitForOut(Failed(shown) + Summary(0, 0)));
        QThread::msleep(2500);  // two rescans more
        QVERIFY(watch.stop(SIGTERM));
        QCOMPARE(watch.out().count(Failed(shown)), 1);
        QVERIFY(watch.err().contains(shown + ": the file name is not valid UTF-8"));
        QVERIFY(watch.err().endsWith("1 files: 0 saved, 0 duplicate, 1 failed, 0 not a notice\n"));
    }

    // Another program holds the database's write lock past the busy timeout: a notice that
    // arrives meanwhile gets no failure line, waits, and is posted once the lock is let go.
    void aNoticeThatMetABusyDatabaseIsPostedOnceItAnswers() {
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(cli.folder().makeDatabase());
        ProgramFolder notices;
        WatchRun watch;
        QVERIFY(watch.start(cli, {"--settle", "200", notices.path()}));
        QVERIFY(watch.waitForOut(Summary(0, 0)));
        QProcess other;
        other.start(QStringLiteral("sqlite3"), {cli.folder().databasePath()});
        QVERIFY2(other.waitForStarted(), "the sqlite3 shell is needed");
        other.write("BEGIN IMMEDIATE;\nSELECT 'held';\n");
        QVERIFY(other.waitForReadyRead());

        const QString path = WriteFile(notices.path(), "a.plx", Notice().withId("A").bytes());
        QVERIFY(watch.waitForErr("database busy: database is locked (SQLite 5); the notices wait"));
        QThread::msleep(7000);  // past the busy timeout once more
        other.write("ROLLBACK;\n");
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished());
        QVERIFY(watch.waitForOut(Parsed(path) + Summary(1, 1)));
        QVERIFY(watch.stop(SIGTERM));
        QVERIFY(!watch.out().contains("ERROR"));
        QCOMPARE(watch.err().count("database busy"), 1);
        QVERIFY2(watch.err().endsWith("1 files: 1 saved, 0 duplicate, 0 failed, 0 not a notice\n"),
                 qPrintable(watch.err()));
    }

    // The watched folder renamed away is said once; renamed back with a notice put into it
    // meanwhile, it is said to be back and the notice is posted at once, long before a rescan.
    void aFolderRenamedAwayAndBack() {
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(cli.folder().makeDatabase());
        ProgramFolder parent;
        const QString folder = parent.path() + QStringLiteral("/notices");
        const QString away = parent.path() + QStringLiteral("/away");
        const QString first = WriteFile(folder, "a.plx", Notice().withId("A").bytes());
        WatchRun watch;
        QVERIFY(watch.start(cli, {"--settle", "200", "--rescan", "3600", folder}));
        QVERIFY(watch.waitForOut(Parsed(first) + Summary(1, 1)));

        QVERIFY(QDir().rename(folder, away));
        QVERIFY(watch.waitForErr("the folder " + folder + " is gone"));
        WriteFile(away, "b.plx", Notice().withId("B").bytes());
        QVERIFY(QDir().rename(away, folder));
        QVERIFY(watch.waitForErr("the folder " + folder + " is back"));
        QVERIFY(watch.waitForOut(Parsed(folder + "/b.plx") + Summary(1, 2)));
        QVERIFY(watch.stop(SIGTERM));
        QCOMPARE(watch.err().count("is gone"), 1);
        QCOMPARE(watch.out().count(Parsed(first)), 1);  // as it was: not posted again
    }

    // A database file that is not there when the watch starts: the watch says so once, the
    // arrivals wait, and once the file is made it says once that the database answers again
    // and posts them.
    void aDatabaseMadeLaterIsTakenUp() {
        CliProgram cli;
        QVERIFY(cli.isReady());
        ProgramFolder notices;
        const QString database = cli.folder().databasePath();
        const QString first = WriteFile(notices.path(), "a.plx", Notice().withId("A").bytes());
        WatchRun watch;
        QVERIFY(watch.start(cli, {"--settle", "200", "--rescan", "1", notices.path()}));
        QVERIFY(watch.waitForErr("the notices wait until it can be reached"));
        const QString second = WriteFile(notices.path(), "b.plx", Notice().withId("B").bytes());
        QCOMPARE(cli.run({"makedb", database}).exitCode, 0);
        QVERIFY(watch.waitForErr(kAnswersAgain));
        QVERIFY(watch.waitForOut(Parsed(second)));
        QVERIFY(watch.out().contains(Parsed(first)));
        QVERIFY(watch.stop(SIGTERM));
        QCOMPARE(watch.err().count("the notices wait until it can be reached"), 1);
        QCOMPARE(watch.err().count(kAnswersAgain), 1);
        QVERIFY(!watch.out().contains("ERROR"));
    }

#ifdef POSTSW_HAVE_PG_TEST_SERVER
    // The store stays open between arrivals; while the server is away the arrivals wait, and
    // once it is back they are posted, none of them failed.
    void aServerThatWentAwayIsReconnected() {
        TestSupport::PgTestServer server;
        CliProgram cli;
        QVERIFY(cli.isReady());
        QString error;
        const QString uri = ServeCustomers(server, cli, "watched", &error);
        QVERIFY2(!uri.isEmpty(), qPrintable(error));
        ProgramFolder notices;
        WatchRun watch;
        QVERIFY(watch.start(
            cli, {"--database", uri, "--settle", "200", "--rescan", "1", notices.path()}));
        QVERIFY(watch.waitForOut(Summary(0, 0)));
        const QString first = WriteFile(notices.path(), "a.plx", Notice().withId("A").bytes());
        QVERIFY(watch.waitForOut(Parsed(first) + Summary(1, 1)));

        server.stop();
        const QString second = WriteFile(notices.path(), "b.plx", Notice().withId("B").bytes());
        QVERIFY(watch.waitForErr("the notices wait until it can be reached"));
        QVERIFY2(server.restart(&error), qPrintable(error));
        QVERIFY(watch.waitForOut(Parsed(second) + Summary(1, 2)));
        QVERIFY(watch.waitForErr(kAnswersAgain));
        QVERIFY(watch.stop(SIGTERM));
        QCOMPARE(watch.exitCode(), 143);
        QCOMPARE(watch.err().count("the notices wait until it can be reached"), 1);
        QCOMPARE(watch.err().count(kAnswersAgain), 1);
        QCOMPARE(watch.out().count(Parsed(second)), 1);
        QVERIFY(!watch.out().contains("ERROR"));
        QCOMPARE(server.query("watched", "SELECT count(*) FROM \"Customer\""), "2");
    }

    // An administrator changes a column's type under a watch: every later arrival is still
    // posted, as nothing that the watch sent the server before outlives its batch.
    void aTableChangedUnderTheWatchIsPostedInto() {
        TestSupport::PgTestServer server;
        CliProgram cli;
        QVERIFY(cli.isReady());
        QString error;
        const QString uri = ServeCustomers(server, cli, "altered", &error);
        QVERIFY2(!uri.isEmpty(), qPrintable(error));
        ProgramFolder notices;
        WatchRun watch;
        QVERIFY(watch.start(cli, {"--database", uri, "--settle", "200", notices.path()}));
        QVERIFY(watch.waitForOut(Summary(0, 0)));
        const QString first = WriteFile(notices.path(), "a.plx", Notice().withId("A").bytes());
        QVERIFY(watch.waitForOut(Parsed(first) + Summary(1, 1)));
        QVERIFY2(server.execute("altered",
                                "ALTER TABLE \"Customer\" ALTER COLUMN \"Program\" TYPE "
                                "varchar(200)",
                                &error),
                 qPrintable(error));
        const QString second = WriteFile(notices.path(), "b.plx", Notice().withId("B").bytes());
        QVERIFY(watch.waitForOut(Parsed(second) + Summary(1, 2)));
        const QString third = WriteFile(notices.path(), "c.plx", Notice().withId("C").bytes());
        QVERIFY(watch.waitForOut(Parsed(third) + Summary(1, 3)));
        QVERIFY(watch.stop(SIGTERM));
        QVERIFY(!watch.out().contains("ERROR"));
    }

    // The count at the watch's end fails for its role (a row security policy that refuses to
    // read a row put in meanwhile): the last summary shows 0 for it, as post does, not the count
    // of the batch before, and stderr says why once.
    void aFinalTotalThatCannotBeReadIsNotTheLastOneKnown_data() {
        QTest::addColumn<bool>("json");
        QTest::addColumn<QString>("lastTotal");
        QTest::addColumn<QString>("finalTotal");
        QTest::newRow("text") << false << Summary(1, 1) << Summary(1, 0);
        QTest::newRow("json") << true << QStringLiteral("\"new\":1,\"total\":1}}\n")
                              << QStringLiteral("\"new\":1,\"total\":null}}\n");
    }
    void aFinalTotalThatCannotBeReadIsNotTheLastOneKnown() {
        QFETCH(bool, json);
        QFETCH(QString, lastTotal);
        QFETCH(QString, finalTotal);
        TestSupport::PgTestServer server;
        CliProgram cli;
        QVERIFY(cli.isReady());
        QString error;
        const QString uri = ServeCustomers(server, cli, "uncounted", &error);
        QVERIFY2(!uri.isEmpty(), qPrintable(error));
        const QString role = QStringLiteral("watcher");
        const QString password = QStringLiteral("watch-pw");
        QVERIFY2(server.createRole(role, password, &error), qPrintable(error));
        QVERIFY2(TestSupport::LetPostButReadByCondition(server, "uncounted", role,
                                                        "refuse_reading()", &error),
                 qPrintable(error));
        ProgramFolder notices;
        QStringList args{"--database", server.tcpUri("uncounted", role, password), "--settle",
                         "200", notices.path()};
        if (json) {
            args.prepend("--json");
        }
        WatchRun watch;
        QVERIFY(watch.start(cli, args));
        WriteFile(notices.path(), "a.plx", Notice().withId("A").bytes());
        QVERIFY(watch.waitForOut(lastTotal));
        QVERIFY2(server.execute("uncounted",
                                QStringLiteral("INSERT INTO \"Customer\" "
                                               "(\"Registration_ID\") VALUES ('%1')")
                                    .arg(TestSupport::kUnreadableId),
                                &error),
                 qPrintable(error));
        QVERIFY(watch.stop(SIGTERM));
        QCOMPARE(watch.exitCode(), 143);
        QVERIFY2(watch.out().endsWith(finalTotal), qPrintable(watch.out()));
        QCOMPARE(watch.out().count(lastTotal), 1);
        const QString uncounted = QStringLiteral(
            "postsw-cli: the total customers could not be counted: database error: this role "
            "may not read every customer (SQLSTATE 42501)\n");
        QCOMPARE(watch.err().count(uncounted), 1);
        QVERIFY2(watch.err().endsWith("1 files: 1 saved, 0 duplicate, 0 failed, 0 not a notice\n"),
                 qPrintable(watch.err()));
        QCOMPARE(server.query("uncounted", "SELECT count(*) FROM \"Customer\""), "2");
    }
#endif

private:
#ifdef POSTSW_HAVE_PG_TEST_SERVER
    // Starts `server` and makes a customer table in its `database` with `cli`'s makedb; the
    // location, or empty with the reason in `error`.
    static QString ServeCustomers(TestSupport::PgTestServer& server, const CliProgram& cli,
                                  const QString& database, QString* error) {
        if (!server.start(error) || !server.createDatabase(database, error)) {
            return {};
        }
        const QString uri = server.socketUri(database);
        const CliResult made = cli.run({"makedb", uri});
        if (made.exitCode != 0) {
            *error = made.err;
            return {};
        }
        return uri;
    }
#endif

    // The first half of a notice, posted alone, fails: so a watch that posted it half-written
    // would show.
    static bool HalfFails(const QByteArray& half) {
        CliProgram cli;
        ProgramFolder folder;
        if (!cli.isReady() || !cli.folder().makeDatabase() || !folder.isValid()) {
            return false;
        }
        WriteFile(folder.path(), "half.plx", half);
        return cli.run({"post", folder.path()}).exitCode == 1;
    }
};

QTEST_GUILESS_MAIN(TestCliWatch)
#include "tst_cliwatch.moc"
