// postsw-cli watch over mailboxes: an IMAP mailbox by IDLE on a real Dovecot that also goes
// away and comes back, or dies in the middle of a fetch, a bearer token renewed once the server
// refuses it, an mbox appended to and rewritten, a Maildir's arrivals.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

#include "support/cliprogram.h"
#include "support/dovecotserver.h"
#include "support/mailmessages.h"
#include "support/storerows.h"
#include "support/tcprelay.h"
#include "support/watchrun.h"

using namespace TestSupport;

namespace {

QByteArray Message(int number) {
    Notice notice = Notice().withId("R-" + QByteArray::number(number));
    notice.lineEnd = "\n";
    return PlainMessage(notice.bytes(), "utf-8", Transfer::QuotedPrintable);
}

QByteArray InMbox(int number) {
    return "From swreg@service.example Mon Jun  3 10:15:00 1996\n" + Message(number) + "\n";
}

bool Append(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

}  // namespace

class TestMailWatch : public QObject {
    Q_OBJECT

    QTemporaryDir home_;

    // The test servers' password, from a netrc file.
    void useNetrc() {
        qputenv("NETRC", WriteFile(home_.path(), QStringLiteral("netrc"),
                                   "machine 127.0.0.1 login ann password " +
                                       DovecotServer::password().toUtf8() + "\n")
                             .toUtf8());
    }

    // Starts `watch` over INBOX of `server`, the password in a netrc file, and waits until the
    // message it delivered there first is posted.
    [[nodiscard]] bool watchInbox(DovecotServer& server, const CliProgram& cli, WatchRun& watch) {
        useNetrc();
        QString error;
        if (!server.deliver(QStringLiteral("INBOX"), Message(1), &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return watch.start(cli, {QStringLiteral("--ca-file"), server.caFile(),
                                 server.uri(QStringLiteral("INBOX"))}) &&
               watch.waitForOut(QStringLiteral("/;UID=1 ! ! !\n"));
    }

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toUtf8());
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    }

    void idlesOnAnImapMailboxThroughAnOutage() {
        DovecotServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        CliProgram cli;
        QVERIFY(cli.isReady() && cli.folder().makeDatabase());
        WatchRun watch;
        QVERIFY(watchInbox(server, cli, watch));
        // The rescan is a minute away: only IDLE can tell of this one in time.
        QVERIFY2(server.deliver(QStringLiteral("INBOX"), Message(2), &error), qPrintable(error));
        QVERIFY(watch.waitForOut(QStringLiteral("/;UID=2 ! ! !\n")));

        server.stop();
        QVERIFY(watch.waitForErr(QStringLiteral("127.0.0.1")));
        QVERIFY2(server.restart(&error), qPrintable(error));
        QVERIFY2(server.deliver(QStringLiteral("INBOX"), Message(3), &error), qPrintable(error));
        QVERIFY(watch.waitForErr(QStringLiteral("answers again")));
        QVERIFY(watch.waitForOut(QStringLiteral("/;UID=3 ! ! !\n")));
        QVERIFY(watch.stop(SIGTERM));
        QCOMPARE(watch.exitCode(), 143);
        QCOMPARE(watch.out().count(u"Parsed "), 3);
        QVERIFY(!watch.err().contains(DovecotServer::password()));
        QVERIFY2(
            watch.err().endsWith(u"3 messages: 3 saved, 0 duplicate, 0 failed, 0 not a notice\n"),
            qPrintable(watch.err()));
    }

    // A server that dies while an answer to UID FETCH is on its way ends that look alone: the
    // watch counts what it posted, says the server is away, and once it is back posts the rest,
    // every notice once.
    void goesOnWhereTheServerDiedMidFetch() {
        constexpr int kMessages = 2000;
        DovecotServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        const qint64 bytes = FillWithNotices(server, kMessages, &error);
        QVERIFY2(bytes > 0, qPrintable(error));
        // Early enough that the lines of what is posted before it fit in the pipe unread.
        TcpRelay relay(server.imapsPort(), {.holdAfter = bytes / 5});
        QVERIFY(relay.port() != 0);
        useNetrc();
        CliProgram cli;
        QVERIFY(cli.isReady() && cli.folder().makeDatabase());
        QUrl uri(server.uri(QStringLiteral("INBOX")));
        uri.setPort(relay.port());
        WatchRun watch;
        QVERIFY(watch.start(cli, {QStringLiteral("--ca-file"), server.caFile(), uri.toString()}));
        QVERIFY2(relay.waitUntilHolding(std::chrono::minutes(2)), qPrintable(server.logTail()));
        server.kill();
        relay.release();
        // Not the line of the marks the lost connection kept from the messages posted before.
        QVERIFY(watch.waitForErr(QStringLiteral("cannot connect to 127.0.0.1")));
        QVERIFY2(server.restart(&error), qPrintable(error));
        QVERIFY(watch.waitForErr(QStringLiteral("answers again")));
        QVERIFY(watch.waitForOut(QStringLiteral("Parsed "), kMessages));
        QVERIFY(watch.stop(SIGTERM));
        QCOMPARE(watch.exitCode(), 143);
        QVERIFY(!watch.err().contains(DovecotServer::password()));
        // Each look's counts, and the watch's own at the end, add up to what was listed.
        QVERIFY2(!watch.err().contains(QStringLiteral(" of ")), qPrintable(watch.err()));
        const QRegularExpressionMatch counted =
            QRegularExpression(
                QStringLiteral("\\n([0-9]+) messages: %1 saved, ([0-9]+) duplicate, 0 failed, 0 "
                               "not a notice\\n$")
                    .arg(kMessages))
                .match(watch.err());
        QVERIFY2(counted.hasMatch(), qPrintable(watch.err()));
        QCOMPARE(counted.captured(1).toInt(), kMessages + counted.captured(2).toInt());
        const auto store = cli.folder().openStore();
        QStringList ids = RegistrationIds(*store);
        ids.removeDuplicates();
        QCOMPARE(ids.size(), kMessages);
    }

    // A token expires while the watch goes on: once the server refuses it, the command that gave
    // it is asked for the next one.
    void takesAFreshTokenOnceTheServerRefusesOne() {
        DovecotServer server;
        QString error;
        QVERIFY2(server.start(&error,
                              {.tokenMechanisms = {QStringLiteral("xoauth2")}, .passwords = false}),
                 qPrintable(error));
        QVERIFY2(server.deliver(QStringLiteral("INBOX"), Message(1), &error), qPrintable(error));
        CliProgram cli;
        QVERIFY(cli.isReady() && cli.folder().makeDatabase());
        QTemporaryDir dir;
        const QByteArray refused = server.bearerToken(true);
        const QString kept = WriteFile(dir.path(), QStringLiteral("token"), refused + "\n");
        WriteFile(cli.folder().path(), QStringLiteral("postsw.ini"),
                  "mail_password_command = \"cat '" + kept.toUtf8() + "'\"\n");
        qputenv("NETRC", dir.filePath(QStringLiteral("none")).toUtf8());
        WatchRun watch;
        QVERIFY(watch.start(
            cli, {QStringLiteral("--rescan"), QStringLiteral("1"), QStringLiteral("--ca-file"),
                  server.caFile(), server.uri(QStringLiteral("INBOX"))}));
        QVERIFY(watch.waitForErr(QStringLiteral("(status 401)\n")));
        const QByteArray fresh = server.bearerToken();
        WriteFile(dir.path(), QStringLiteral("token"), fresh + "\n");
        QVERIFY(watch.waitForOut(QStringLiteral("/;UID=1 ! ! !\n")));
        QVERIFY(watch.waitForErr(QStringLiteral("answers again")));
        QVERIFY(watch.stop(SIGTERM));
        QCOMPARE(watch.err().count(u"(status 401)"), 1);
        for (const QByteArray& token : {refused, fresh}) {
            QVERIFY(!watch.out().contains(QString::fromLatin1(token)));
            QVERIFY(!watch.err().contains(QString::fromLatin1(token)));
        }
    }

    void takesWhatIsAppendedToAnMbox() {
        QTemporaryDir dir;
        const QString path = WriteFile(dir.path(), QStringLiteral("inbox"), InMbox(1));
        CliProgram cli;
        QVERIFY(cli.isReady() && cli.folder().makeDatabase());
        WatchRun watch;
        QVERIFY(watch.start(cli, {path}));
        QVERIFY(watch.waitForOut("Parsed " + path + ":1 ! ! !\n"));
        QVERIFY(Append(path, InMbox(2)));
        QVERIFY(watch.waitForOut("Parsed " + path + ":2 ! ! !\n"));
        // Rewritten shorter, as a mail program that expunged: read again whole.
        QVERIFY(WriteFile(dir.path(), QStringLiteral("inbox"), InMbox(3)) == path);
        QVERIFY(watch.waitForOut("Parsed " + path + ":1 ! ! !\n", 2));
        QVERIFY(watch.stop(SIGINT));
        QCOMPARE(watch.exitCode(), 130);
        QCOMPARE(watch.out().count(u"Parsed "), 3);
    }

    void postsWhatArrivesInAMaildir() {
        QTemporaryDir dir;
        const QString maildir = dir.filePath(QStringLiteral("Maildir"));
        for (const char* sub : {"cur", "new", "tmp"}) {
            QVERIFY(QDir().mkpath(maildir + u'/' + QLatin1String(sub)));
        }
        WriteFile(maildir + QStringLiteral("/cur"), QStringLiteral("1.M1.host:2,S"), Message(1));
        CliProgram cli;
        QVERIFY(cli.isReady() && cli.folder().makeDatabase());
        WatchRun watch;
        QVERIFY(watch.start(cli, {maildir}));
        QVERIFY(watch.waitForOut("Parsed " + maildir + "/cur/1.M1.host:2,S ! ! !\n"));
        // A delivery writes into tmp/ and moves the whole file into new/.
        const QString written =
            WriteFile(maildir + QStringLiteral("/tmp"), QStringLiteral("2.M2.host"), Message(2));
        QVERIFY(QFile::rename(written, maildir + QStringLiteral("/new/2.M2.host")));
        QVERIFY(watch.waitForOut("Parsed " + maildir + "/new/2.M2.host ! ! !\n"));
        QVERIFY(watch.stop(SIGTERM));
        QCOMPARE(watch.out().count(u"Parsed "), 2);
    }

    // What could not be done to the messages after their commit is said as post says it, but
    // once a reason however many looks meet it, and the watch goes on.
    void saysEachMoveItCannotMakeOnce() {
        QTemporaryDir dir;
        const QString maildir = dir.filePath(QStringLiteral("Maildir"));
        for (const char* sub : {"cur", "new", "tmp"}) {
            QVERIFY(QDir().mkpath(maildir + u'/' + QLatin1String(sub)));
        }
        // A file where the Maildir would be made: not even root can make it.
        WriteFile(dir.path(), QStringLiteral("afile"), "in the way");
        const QString posted = dir.filePath(QStringLiteral("afile/Posted"));
        WriteFile(maildir + QStringLiteral("/new"), QStringLiteral("1.M1.host"), Message(1));
        CliProgram cli;
        QVERIFY(cli.isReady() && cli.folder().makeDatabase());
        WatchRun watch;
        QVERIFY(watch.start(cli, {QStringLiteral("--move-to"), posted, maildir}));
        const QString said =
            QStringLiteral("1 message was not moved to %1: cannot make the Maildir %1\n")
                .arg(posted);
        QVERIFY(watch.waitForOut("Parsed " + maildir + "/new/1.M1.host ! ! !\n"));
        for (int i = 2; i <= 3; ++i) {
            const QString name = QStringLiteral("%1.M%1.host").arg(i);
            QVERIFY(QFile::rename(WriteFile(maildir + QStringLiteral("/tmp"), name, Message(i)),
                                  maildir + QStringLiteral("/new/") + name));
            QVERIFY(watch.waitForOut("Parsed " + maildir + "/new/" + name + " ! ! !\n"));
        }
        QVERIFY(watch.stop(SIGTERM));
        QVERIFY2(watch.err().count(u" not moved to ") == 1, qPrintable(watch.err()));
        QVERIFY2(watch.err().contains(said), qPrintable(watch.err()));
        QCOMPARE(QDir(maildir + QStringLiteral("/new")).entryList(QDir::Files).size(), 3);
    }

    void saysEachMarkTheServerRefusesOnce() {
        DovecotServer server;
        QString error;
        QVERIFY2(server.start(&error, {.maxKeywordLength = 5}), qPrintable(error));
        CliProgram cli;
        QVERIFY(cli.isReady() && cli.folder().makeDatabase());
        WatchRun watch;
        QVERIFY(watchInbox(server, cli, watch));
        QVERIFY(watch.waitForErr(QStringLiteral(
            "1 message was not marked: UID STORE $PostSWPosted on 127.0.0.1 failed: ")));
        // Unmarked, the first comes again with each look, a duplicate.
        QVERIFY2(server.deliver(QStringLiteral("INBOX"), Message(2), &error), qPrintable(error));
        QVERIFY(watch.waitForOut(QStringLiteral("/;UID=2 ! ! !\n")));
        QVERIFY(watch.stop(SIGTERM));
        QVERIFY2(watch.err().count(u" not marked") == 1, qPrintable(watch.err()));
    }
};

QTEST_GUILESS_MAIN(TestMailWatch)
#include "tst_mailwatch.moc"
