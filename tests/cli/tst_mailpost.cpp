// postsw-cli post over mailboxes: an IMAP mailbox on a real Dovecot, a Maildir and an mbox, each
// message's row equal to the row of the same notice posted from a file, the keywords that make
// a second run fetch nothing, the password and an OAuth 2 bearer token in no output, and the
// mailbox left as it was where no option asks otherwise.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "support/cliprogram.h"
#include "support/dovecotserver.h"
#include "support/mailmessages.h"
#include "support/ordinaryuser.h"
#include "support/storerows.h"
#include "support/tcprelay.h"

using namespace TestSupport;

namespace {

// The id sets the notices apart: two with the same number count as one customer, and the second is
// reported as a duplicate.
Notice MailNotice(int number) {
    Notice notice = Notice().withId("R-" + QByteArray::number(number));
    notice.lineEnd = "\n";
    return notice;
}

// The notices the messages hold: names that are not ASCII, a line long enough that
// quoted-printable breaks it.
std::vector<Notice> MailNotices() {
    // The numbers start at 1 and the index at 0, so notices[1] is R-2 and notices[5] is R-6.
    std::vector<Notice> notices;
    for (int i = 1; i <= 6; ++i) {
        notices.push_back(MailNotice(i));
    }
    // These texts are repeated in RowsFromFiles(), which the rows posted from mail are compared
    // with. Change both places together.
    notices[1].name = "  Jürgen Müller";
    notices[1].company =
        "  Müller & Söhne Software-Entwicklung und Vertrieb GmbH, Zweigstelle Süd €";
    notices[2].name = "  François Dupré";
    return notices;
}

// The messages of the mail tests: the six notices in as many forms, then a message whose only
// text is HTML (it fails) and one that holds no notice.
QByteArrayList Messages() {
    // The tests rely on these positions. Delivered in order to an empty mailbox, messages[k] gets
    // UID k + 1, so UID 7 is the HTML message that fails and UID 8 the one without a notice.
    const std::vector<Notice> notices = MailNotices();
    return {
        PlainMessage(notices[0].bytes(), "us-ascii", Transfer::SevenBit),
        PlainMessage(notices[1].bytes(), "utf-8", Transfer::QuotedPrintable),
        PlainMessage(InWindows1252(notices[2].bytes()), "windows-1252", Transfer::QuotedPrintable),
        PlainMessage(notices[3].bytes(), "utf-8", Transfer::Base64),
        AlternativeMessage(notices[4].bytes(), "<p>a notice</p>\n"),
        ForwardedMessage("See below.\n",
                         PlainMessage(notices[5].bytes(), "utf-8", Transfer::Base64)),
        HtmlOnlyMessage("<p>The following shareware has been registered by:</p>\n"),
        PlainMessage("Thank you for your order.\n", "utf-8", Transfer::SevenBit),
    };
}

// The notices' rows as a folder of their files posts them.
std::vector<Customer::CustomerRow> RowsFromFiles() {
    // The files are posted by a program and a database of their own, so the comparison does not
    // lean on anything the mail run has written.
    CliProgram cli;
    QTemporaryDir folder;
    // No rows at all make the caller's comparison fail, since the mail run is expected to have
    // saved six.
    if (!cli.isReady() || !cli.folder().makeDatabase()) {
        return {};
    }
    Notice accented = MailNotice(2);
    accented.name = "  Jürgen Müller";
    accented.company = "  Müller & Söhne Software-Entwicklung und Vertrieb GmbH, Zweigstelle Süd €";
    Notice western = MailNotice(3);
    western.name = "  François Dupré";
    // The order is that of MailNotices(), R-1 to R-6, and the file names n0.plx to n5.plx sort the
    // same way.
    const std::vector<Notice> notices{MailNotice(1), accented,      western,
                                      MailNotice(4), MailNotice(5), MailNotice(6)};
    for (size_t i = 0; i < notices.size(); ++i) {
        WriteFile(folder.path(), QStringLiteral("n%1.plx").arg(i), notices[i].bytes());
    }
    // The exit status is not looked at here: a notice that was not posted is missing from the rows
    // and shows in the caller's comparison.
    cli.run({QStringLiteral("post"), folder.path()});
    const auto store = cli.folder().openStore();
    return ReadAllRows(*store);
}

// post over INBOX of `server` into the database of `cli`, with `options`.
QStringList PostInbox(const CliProgram& cli, const DovecotServer& server,
                      const QStringList& options = {}) {
    // The options go in right after the command, and the URI comes last. The server's certificate
    // is accepted through its own CA file, without which the run is refused.
    return QStringList{QStringLiteral("--database"), cli.folder().databasePath(),
                       QStringLiteral("post")} +
           options +
           QStringList{QStringLiteral("--ca-file"), server.caFile(),
                       server.uri(QStringLiteral("INBOX"))};
}

// The program's environment kept apart from the user's: no ini file of theirs, no keyring.
void KeepApartFromTheUser(const QTemporaryDir& home) {
    // The variables are set in the test's own process, and the programs it starts inherit them.
    // The bus address leads nowhere, so no keyring answers, and NETRC names the file that
    // initTestCase writes next.
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    qputenv("NETRC", home.filePath(QStringLiteral("netrc")).toUtf8());
}

}  // namespace

// The three servers start once and serve several tests, which keep apart by using mailboxes of
// their own. A test that needs other server settings, kills its server or counts on an empty INBOX
// starts a server of its own.
class TestMailPost : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    // Logs in with a password. Its INBOX is filled by postsAMailboxAsItsNoticeFiles, so another
    // test that posts from this server needs a mailbox with a different name.
    DovecotServer server_;
    // Passwords and tokens by OAUTHBEARER or XOAUTH2; tokens alone, by XOAUTH2 (LOGINDISABLED).
    DovecotServer mixed_;
    // A server for which a password is no way in, so a successful post shows that the token was
    // used.
    DovecotServer tokensOnly_;
    QString netrc_;

    // Stops at the first message the server does not take: with a gap the UIDs would no longer
    // match the positions in Messages().
    bool deliverAll(const QString& mailbox) {
        QString error;
        for (const QByteArray& message : Messages()) {
            if (!server_.deliver(mailbox, message, &error)) {
                qWarning("%s", qPrintable(error));
                return false;
            }
        }
        return true;
    }

    QStringList imapArgs(const CliProgram& cli, const QString& mailbox) const {
        // Callers count on the places in this list: --ca-file is at index 3 and its value at 4,
        // where options are inserted or the pair is removed, and the URI is last, where a password
        // is put into it.
        return {QStringLiteral("--database"),
                cli.folder().databasePath(),
                QStringLiteral("post"),
                QStringLiteral("--ca-file"),
                server_.caFile(),
                server_.uri(mailbox)};
    }

private slots:
    void initTestCase() {
        // Must come before the first program is started, or that program would read the user's own
        // ini file, keyring or netrc.
        KeepApartFromTheUser(home_);
        QString error;
        QVERIFY2(server_.start(&error), qPrintable(error));
        QVERIFY2(mixed_.start(&error, {.tokenMechanisms = {QStringLiteral("oauthbearer"),
                                                           QStringLiteral("xoauth2")}}),
                 qPrintable(error));
        QVERIFY2(tokensOnly_.start(
                     &error, {.tokenMechanisms = {QStringLiteral("xoauth2")}, .passwords = false}),
                 qPrintable(error));
        netrc_ = WriteFile(
            home_.path(), QStringLiteral("netrc"),
            "machine 127.0.0.1 login ann password " + DovecotServer::password().toUtf8() + "\n");
    }

    void postsAMailboxAsItsNoticeFiles() {
        QVERIFY(deliverAll(QStringLiteral("INBOX")));
        CliProgram cli;
        QVERIFY(cli.isReady() && cli.folder().makeDatabase());
        const CliResult first = cli.run(imapArgs(cli, QStringLiteral("INBOX")));
        // Status 1, although six notices are saved: one message failed, and a script has to notice
        // that.
        QVERIFY2(first.exitCode == 1, qPrintable(first.err));
        // The name of a message is its IMAP URL. The port is filled in, while the UIDVALIDITY is
        // whatever number the server chose for the mailbox, so the pattern takes any digits there.
        const QRegularExpression name(
            QStringLiteral(
                "^Parsed imaps://ann@127\\.0\\.0\\.1:%1/INBOX;UIDVALIDITY=[0-9]+/;UID=1 ! ! !$")
                .arg(server_.imapsPort()));
        // value(0) gives an empty string where there is no such line, so missing output fails the
        // match and does not crash the test.
        QVERIFY2(name.match(first.out.split(u'\n').value(0)).hasMatch(), qPrintable(first.out));
        QVERIFY2(first.out.contains(u"< < < ERROR PARSING IMAPS://ANN@127.0.0.1:"),
                 qPrintable(first.out));
        // UID 7 is messages[6], the one with HTML alone.
        QVERIFY2(first.out.contains(u"/;UID=7 > > >"), qPrintable(first.out));
        QVERIFY2(
            first.err.endsWith(u"8 messages: 6 saved, 0 duplicate, 1 failed, 1 not a notice\n"),
            qPrintable(first.err));
        const auto store = cli.folder().openStore();
        // The heart of the test: encoding, character set and nesting of the messages leave no
        // trace in the rows.
        QCOMPARE(ReadAllRows(*store), RowsFromFiles());

        const QString flags = server_.fetch(QStringLiteral("INBOX"), QStringLiteral("flags"));
        // Each of the eight messages carries one outcome, 6 + 1 + 1. The failed one and the one
        // without a notice are marked as well, or the next run would fetch them again.
        QCOMPARE(flags.count(u"$PostSWPosted"), 6);
        QCOMPARE(flags.count(u"$PostSWFailed"), 1);
        QCOMPARE(flags.count(u"$PostSWNoNotice"), 1);
        // Reading a notice must not make the mail look read to its owner.
        QVERIFY(!flags.contains(u"\\Seen"));

        // The server counts the bodies it sent in each session's last line, which its log
        // process may write a moment after the client is gone.
        const auto sessions = [this] { return server_.log().split(u'\n').filter(u"Logged out"); };
        // Counted before the second run starts, so that the wait below can tell the line of that
        // run's session from those already in the log.
        const qsizetype sessionsBefore = sessions().size();
        const CliResult second = cli.run(imapArgs(cli, QStringLiteral("INBOX")));
        // Status 0 although the mailbox still holds the message that failed: it was marked and is
        // not tried again.
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(second.err,
                 QStringLiteral("0 messages: 0 saved, 0 duplicate, 0 failed, 0 not a notice\n"));
        QTRY_VERIFY(sessions().size() > sessionsBefore);
        // An empty result could also come from fetching the messages and dropping them. The
        // server's own count shows that no body was sent.
        QVERIFY2(sessions().last().contains(u"body_count=0 body_bytes=0"),
                 qPrintable(sessions().last()));
        for (const CliResult& run : {first, second}) {
            QVERIFY(!run.out.contains(DovecotServer::password()));
            QVERIFY(!run.err.contains(DovecotServer::password()));
        }
    }

    void takesThePasswordFromWhereItIsKept_data() {
        QTest::addColumn<QString>("kept");
        QTest::newRow("netrc") << "netrc";
        QTest::newRow("mail_password_command") << "command";
        QTest::newRow("the URI, with a warning") << "uri";
    }
    void takesThePasswordFromWhereItIsKept() {
        QFETCH(QString, kept);
        QString error;
        // A mailbox for each row: the name comes from the place the password is kept in, so one
        // row's message does not add to the next row's count.
        const QString mailbox = QStringLiteral("Kept-") + kept;
        QVERIFY2(server_.createMailbox(mailbox, &error), qPrintable(error));
        QVERIFY2(server_.deliver(mailbox, Messages().front(), &error), qPrintable(error));
        CliProgram cli;
        QVERIFY(cli.isReady() && cli.folder().makeDatabase());
        QTemporaryDir elsewhere;
        // For the other rows NETRC names a file that does not exist. Otherwise the login would
        // succeed with the netrc password and prove nothing about the command or the URI.
        qputenv("NETRC",
                (kept == u"netrc" ? netrc_ : elsewhere.filePath(QStringLiteral("none"))).toUtf8());
        QStringList args = imapArgs(cli, mailbox);
        // Index 3 is just after the command. The dry run logs in and reads the message as a real
        // run does, which is enough to test the password.
        args.insert(3, QStringLiteral("--dry-run"));
        if (kept == u"command") {
            // The file has a second line on purpose: the login works only if the first line alone
            // is taken as the password, without its line end.
            const QString secret = WriteFile(elsewhere.path(), QStringLiteral("secret"),
                                             DovecotServer::password().toUtf8() + "\nsecond\n");
            WriteFile(cli.folder().path(), QStringLiteral("postsw.ini"),
                      "mail_password_command = \"cat '" + secret.toUtf8() + "'\"\n");
        } else if (kept == u"uri") {
            // The password goes into the URI percent-encoded, so that a character with a meaning
            // in URIs would not cut it short.
            QUrl uri(args.last());
            uri.setPassword(DovecotServer::password());
            args.last() = uri.toString(QUrl::FullyEncoded);
        }
        const CliResult run = cli.run(args);
        // Set back before the checks, because a failing QVERIFY leaves the function at once and
        // the tests after it would then run without the netrc file.
        qputenv("NETRC", netrc_.toUtf8());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.endsWith(u"Dry run: 1 new customers : 1 total customers\n"),
                 qPrintable(run.out + run.err));
        // A URI on the command line can be seen by other users of the machine, so the program
        // warns about it. The other two places must bring no such warning.
        QCOMPARE(run.err.contains(u"shows in the process list"), kept == u"uri");
        QVERIFY(!run.out.contains(DovecotServer::password()) &&
                !run.err.contains(DovecotServer::password()));
        // The dry run examined the mailbox and set nothing.
        QVERIFY(!server_.fetch(mailbox, QStringLiteral("flags")).contains(u"$PostSW"));
    }

    // The line of mail_password_command as a bearer token: after LOGIN refused it, or alone.
    void postsWithABearerToken_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("forged");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        // The server mixed also takes passwords, so the program first tries the line as one and
        // then offers the same line as a token.
        QTest::newRow("by OAUTHBEARER once LOGIN refused it")
            << "mixed" << false << 0
            << "1 messages: 1 saved, 0 duplicate, 0 failed, 0 not a notice\n";
        QTest::newRow("by XOAUTH2 alone") << "tokensOnly" << false << 0
                                          << "1 messages: 1 saved, 0 duplicate, 0 failed, 0 not "
                                             "a notice\n";
        // The message says that the same line was tried a second time, and it ends with the status
        // the server gave for the token.
        QTest::newRow("refused by OAUTHBEARER")
            << "mixed" << true << 2
            << "with the same line as an OAuth 2 bearer token (OAUTHBEARER): Authentication "
               "failed. (status invalid_token)\n";
        QTest::newRow("refused by XOAUTH2")
            << "tokensOnly" << true << 2
            << "the login as ann on 127.0.0.1 with an OAuth 2 bearer token (XOAUTH2) failed: "
               "Authentication failed. (status 401)\n";
    }
    void postsWithABearerToken() {
        QFETCH(QString, server);
        QFETCH(bool, forged);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        DovecotServer& dovecot = server == u"mixed" ? mixed_ : tokensOnly_;
        QString error;
        // Good and forged tokens get mailboxes of their own. As two rows share each server, a
        // common name would have the second row create a mailbox that exists.
        const QString mailbox = QStringLiteral("Token-%1").arg(forged ? "forged" : "good");
        QVERIFY2(dovecot.createMailbox(mailbox, &error) &&
                     dovecot.deliver(mailbox, Messages().front(), &error),
                 qPrintable(error));
        CliProgram cli;
        QVERIFY(cli.isReady() && cli.folder().makeDatabase());
        QTemporaryDir elsewhere;
        const QByteArray token = dovecot.bearerToken(forged);
        const QString kept = WriteFile(elsewhere.path(), QStringLiteral("token"), token + "\n");
        WriteFile(cli.folder().path(), QStringLiteral("postsw.ini"),
                  "mail_password_command = \"cat '" + kept.toUtf8() + "'\"\n");
        // No netrc entry may step in: with its password the login to the mixed server would
        // succeed even where the token is forged.
        qputenv("NETRC", elsewhere.filePath(QStringLiteral("none")).toUtf8());
        const auto post = [&](const QStringList& options) {
            return cli.run(
                QStringList{QStringLiteral("--database"), cli.folder().databasePath(),
                            QStringLiteral("post")} +
                options +
                QStringList{QStringLiteral("--ca-file"), dovecot.caFile(), dovecot.uri(mailbox)});
        };
        const CliResult first = post({});
        // Status 2 for a refused login, since the run never got to a message. It is 1 where
        // messages were reached and some of them failed.
        QCOMPARE(first.exitCode, exitCode);
        QVERIFY2(first.err.endsWith(said), qPrintable(first.err));
        const auto store = cli.folder().openStore();
        // A refused token must leave the table empty, and a good one saves the single notice
        // delivered.
        QCOMPARE(ReadAllRows(*store).size(), size_t(forged ? 0 : 1));
        // The second run is there for its output: JSON is written by other means than text and
        // must not show the token either. With a good token it finds the message marked and ends
        // with 0 as well.
        const CliResult again = post({QStringLiteral("--json")});
        QCOMPARE(again.exitCode, exitCode);
        for (const CliResult& run : {first, again}) {
            for (const QString& output : {run.out, run.err}) {
                QVERIFY2(!output.contains(QString::fromLatin1(token)), qPrintable(output));
                // The part after the token's last dot is looked for by itself too, so a token that
                // is printed shortened or in pieces is still found.
                QVERIFY(!output.contains(QString::fromLatin1(token.split('.').last())));
            }
        }
        // The tests that follow log in to server_ with the netrc password again.
        qputenv("NETRC", netrc_.toUtf8());
    }

    // A keyring daemon of the test's own, on a session bus of its own, with a home of its own.
    void keepsThePasswordInTheKeyring() {
        QString error;
        const QString mailbox = QStringLiteral("Kept-keyring");
        QVERIFY2(server_.createMailbox(mailbox, &error), qPrintable(error));
        QVERIFY2(server_.deliver(mailbox, Messages().front(), &error), qPrintable(error));
        CliProgram cli;
        QVERIFY(cli.isReady() && cli.folder().makeDatabase());
        QTemporaryDir session;
        // The script gets the folder as $1, the password as $2, the URI as $3 and the program as
        // $4. login reads the password from its standard input and stores it under the URI. After
        // shift 3 the program and its post arguments remain, and exec runs them with the
        // environment the daemon printed. NETRC names a missing file, so the keyring is the one
        // place left to find the password.
        const QString script = WriteFile(
            session.path(), QStringLiteral("session.sh"),
            "set -e\nexport HOME=\"$1\" XDG_RUNTIME_DIR=\"$1/run\" NETRC=\"$1/none\"\n"
            "mkdir -m 700 \"$XDG_RUNTIME_DIR\"\n"
            "eval \"$(printf unlock | gnome-keyring-daemon --unlock --components=secrets)\"\n"
            "printf '%s\\n' \"$2\" | \"$4\" login \"$3\"\n"
            "shift 3\nexec \"$@\"\n");
        QStringList post = imapArgs(cli, mailbox);
        post.insert(3, QStringLiteral("--dry-run"));
        // dbus-run-session starts a bus and sets its address for the script, in place of the dead
        // address from initTestCase. The bus ends with the script, so the user's own keyring is
        // not touched.
        const CliResult run = RunToEnd(
            QStringLiteral("dbus-run-session"),
            QStringList{QStringLiteral("--"), QStringLiteral("bash"), script, session.path(),
                        DovecotServer::password(), server_.uri(mailbox), cli.executable()} +
                post);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        // login and post write to the same output one after the other: the line about the keyring
        // comes first and the dry run's summary last.
        QVERIFY2(run.out.startsWith(u"The password of ann@127.0.0.1 is in the keyring.\n"),
                 qPrintable(run.out));
        QVERIFY2(run.out.endsWith(u"Dry run: 1 new customers : 1 total customers\n"),
                 qPrintable(run.out + run.err));
        QVERIFY(!run.out.contains(DovecotServer::password()) &&
                !run.err.contains(DovecotServer::password()));
    }

    // The record beside the database stands in for the keywords the server does not keep.
    void keepsARecordWhereTheServerKeepsNoKeywords() {
        DovecotServer strict;
        QString error;
        // This server refuses to keep keywords, so the program has nothing in the mailbox to tell
        // it later which messages it has handled.
        QVERIFY2(strict.start(&error, {.keywords = false}), qPrintable(error));
        QVERIFY2(strict.deliver(QStringLiteral("INBOX"), Messages().front(), &error),
                 qPrintable(error));
        CliProgram cli;
        QVERIFY(cli.isReady() && cli.folder().makeDatabase());
        const QStringList args = {QStringLiteral("--database"),
                                  cli.folder().databasePath(),
                                  QStringLiteral("post"),
                                  QStringLiteral("--ca-file"),
                                  strict.caFile(),
                                  strict.uri(QStringLiteral("INBOX"))};
        const CliResult first = cli.run(args);
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        QVERIFY(
            first.err.endsWith(u"1 messages: 1 saved, 0 duplicate, 0 failed, 0 not a notice\n"));
        // The record lies in the database's folder. A database moved without it would have the
        // messages fetched again.
        const QString record = QFileInfo(cli.folder().databasePath())
                                   .dir()
                                   .filePath(QStringLiteral("postsw-mailboxes.ini"));
        QVERIFY(ReadFile(record).contains("handled=1"));
        const CliResult second = cli.run(args);
        // The message is not fetched a second time, although nothing in the mailbox says that it
        // was posted. Without the record it would count here as a duplicate.
        QCOMPARE(second.err,
                 QStringLiteral("0 messages: 0 saved, 0 duplicate, 0 failed, 0 not a notice\n"));
        QVERIFY(
            !strict.fetch(QStringLiteral("INBOX"), QStringLiteral("flags")).contains(u"$PostSW"));
    }

    // Only the messages whose notice is in the table leave the mailbox, however the server
    // moves them: a message the user deleted earlier, one that failed and one without a notice
    // stay where and as they were.
    void movesJustWhatIsInTheTable_data() {
        QTest::addColumn<QStringList>("withheld");
        QTest::addColumn<QString>("moving");
        QTest::newRow("MOVE") << QStringList{} << QStringLiteral(" UID MOVE 2:3 Posted");
        // With MOVE withheld the client has to copy, mark as deleted and expunge by UID. Both rows
        // expect 2:3, the notice that is new and the one already in the table.
        QTest::newRow("COPY, \\Deleted and UID EXPUNGE")
            << QStringList{QStringLiteral("MOVE")} << QStringLiteral(" UID EXPUNGE 2:3");
    }
    void movesJustWhatIsInTheTable() {
        QFETCH(QStringList, withheld);
        QFETCH(QString, moving);
        DovecotServer server;
        QString error;
        // The raw log records what the client sends. The end of the test reads it to see which
        // commands were used, as the mailboxes look the same either way.
        QVERIFY2(server.start(&error, {.withheld = withheld, .rawlog = true}), qPrintable(error));
        const QByteArrayList messages = Messages();
        CliProgram cli;
        QVERIFY(cli.isReady() && cli.folder().makeDatabase());
        // Posted before, then deleted by the user, who has not expunged it yet.
        QVERIFY2(server.deliver(QStringLiteral("INBOX"), messages[0], &error), qPrintable(error));
        // This run gives UID 1 its $PostSWPosted keyword. The flag added next makes it a message
        // that a plain EXPUNGE would destroy.
        QCOMPARE(cli.run(PostInbox(cli, server)).exitCode, 0);
        QVERIFY2(server.addFlag(QStringLiteral("INBOX"), 1, QStringLiteral("\\Deleted"), &error),
                 qPrintable(error));
        // A new notice, the first one again, HTML alone and a message without a notice.
        for (const qsizetype i : {1, 0, 6, 7}) {
            QVERIFY2(server.deliver(QStringLiteral("INBOX"), messages[i], &error),
                     qPrintable(error));
        }
        const CliResult run = cli.run(
            PostInbox(cli, server, {QStringLiteral("--move-to"), QStringLiteral("Posted")}));
        QVERIFY2(run.exitCode == 1, qPrintable(run.err));
        QVERIFY2(run.err.endsWith(u"4 messages: 1 saved, 1 duplicate, 1 failed, 1 not a notice\n"),
                 qPrintable(run.err));

        const QString moved = server.fetch(QStringLiteral("Posted"), QStringLiteral("flags body"));
        // The duplicate moves along with the new notice, because its row is in the table already.
        // What counts is the row, not which run saved it.
        QVERIFY2(moved.contains(u"R-2") && moved.contains(u"R-1"), qPrintable(moved));
        QCOMPARE(moved.count(u"$PostSWPosted"), 2);
        // In the row that copies, the flag is set on the originals in INBOX. It must not reach the
        // copies, which the next expunge of Posted would remove.
        QVERIFY(!moved.contains(u"\\Deleted"));
        // The columns are padded, so runs of blanks become one before comparing. UID 1 is still
        // there with the user's own flag, neither expunged nor restored.
        QCOMPARE(
            server.fetch(QStringLiteral("INBOX"), QStringLiteral("uid flags"))
                .split(u'\n')
                .replaceInStrings(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")),
            (QStringList{QStringLiteral("uid=1 flags=\\Deleted $PostSWPosted"),
                         QStringLiteral("uid=4 flags=$PostSWFailed"),
                         QStringLiteral("uid=5 flags=$PostSWNoNotice")}));
        // The way the client took, and never an EXPUNGE of the whole mailbox.
        const QString commands = server.clientCommands();
        QVERIFY2(commands.contains(moving), qPrintable(commands));
        QCOMPARE(commands.contains(u"MOVE"), withheld.isEmpty());
        // Matches a line that ends right after EXPUNGE, with two words before it. UID EXPUNGE 2:3
        // has a set of UIDs behind it and does not match. The multiline option lets the pattern
        // test each line of the log.
        QVERIFY2(!commands.contains(QRegularExpression(QStringLiteral("^\\S+ \\S+ EXPUNGE\\s*$"),
                                                       QRegularExpression::MultilineOption)),
                 qPrintable(commands));
    }

    // Without MOVE and UIDPLUS only an EXPUNGE of the whole mailbox would take the messages
    // out, the user's own deleted ones with them: the run is refused before it posts.
    void refusesToMoveWithoutMoveOrUidplus() {
        DovecotServer server;
        QString error;
        // Without UIDPLUS there is no UID EXPUNGE, so taking MOVE away alone would still leave a
        // way to move, as the test above shows.
        QVERIFY2(
            server.start(&error, {.withheld = {QStringLiteral("MOVE"), QStringLiteral("UIDPLUS")},
                                  .rawlog = true}),
            qPrintable(error));
        QVERIFY2(server.deliver(QStringLiteral("INBOX"), Messages().front(), &error),
                 qPrintable(error));
        CliProgram cli;
        QVERIFY(cli.isReady() && cli.folder().makeDatabase());
        const CliResult run = cli.run({QStringLiteral("--database"), cli.folder().databasePath(),
                                       QStringLiteral("post"), QStringLiteral("--move-to"),
                                       QStringLiteral("Posted"), QStringLiteral("--ca-file"),
                                       server.caFile(), server.uri(QStringLiteral("INBOX"))});
        // Status 2 with no output: nothing was posted, and the same command can be given again
        // without --move-to.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(u"127.0.0.1 offers neither MOVE nor UIDPLUS"),
                 qPrintable(run.err));
        QCOMPARE(run.out, QString());
        QVERIFY(
            !server.fetch(QStringLiteral("INBOX"), QStringLiteral("flags")).contains(u"$PostSW"));
        const QString commands = server.clientCommands();
        // No FETCH means that the program looked at the server's capabilities before it read a
        // message, so no row can be saved whose message then cannot be moved.
        QVERIFY2(!commands.contains(u"COPY") && !commands.contains(u"EXPUNGE") &&
                     !commands.contains(u"FETCH"),
                 qPrintable(commands));
    }

    // The server dies while an answer to UID FETCH is on its way: the run stops there, with
    // what it saved committed and counted and nothing marked that was not, and once the server
    // is back the next run posts the rest, every notice once.
    void stopsWhereTheServerDiedAndTheNextRunPostsTheRest() {
        constexpr int kMessages = 3000;
        DovecotServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        // The number of bytes delivered, from which the place of the hold is worked out. Zero or
        // less is a failure.
        const qint64 bytes = FillWithNotices(server, kMessages, &error);
        QVERIFY2(bytes > 0, qPrintable(error));
        // The hold comes about two batches of posting in, far from the end.
        TcpRelay relay(server.imapsPort(), {.holdAfter = bytes * 2 / 5});
        QVERIFY(relay.port() != 0);
        CliProgram cli;
        QVERIFY(cli.isReady() && cli.folder().makeDatabase());
        QUrl uri(server.uri(QStringLiteral("INBOX")));
        // The program connects to the relay, which passes the traffic on to the server. The rest
        // of the URI stays the same.
        uri.setPort(relay.port());
        QTemporaryDir output;
        QProcess run;
        // Lines are written as batches are committed; nobody reads them while the relay holds.
        run.setStandardOutputFile(output.filePath(QStringLiteral("out")));
        run.setStandardErrorFile(output.filePath(QStringLiteral("err")));
        QVERIFY(cli.start(
            run, {QStringLiteral("--database"), cli.folder().databasePath(), QStringLiteral("post"),
                  QStringLiteral("--ca-file"), server.caFile(), uri.toString()}));
        QVERIFY2(relay.waitUntilHolding(std::chrono::minutes(2)), qPrintable(server.logTail()));
        // The order matters: the server is killed while the relay holds its answer. Released
        // first, the connection would go on and the run might finish.
        server.kill();
        relay.release();
        QVERIFY(run.waitForFinished(120000));
        const QString out = QString::fromUtf8(ReadFile(output.filePath(QStringLiteral("out"))));
        const QString err = QString::fromUtf8(ReadFile(output.filePath(QStringLiteral("err"))));
        // A normal exit with status 1, not a crash: what was posted stands, but the run did not
        // get through the mailbox.
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 1, qPrintable(err));
        QVERIFY2(err.contains(u"postsw-cli: the connection to 127.0.0.1 was lost while the "
                              u"messages were fetched"),
                 qPrintable(err));
        QVERIFY(!err.contains(DovecotServer::password()));
        // The summary has another form when a run is cut short: the messages dealt with, out of
        // those found. Both numbers must agree here, as the notices are new to the table and
        // valid.
        const QRegularExpression counts(
            QStringLiteral("\\n([0-9]+) of %1 messages: ([0-9]+) saved, 0 duplicate, 0 failed, 0 "
                           "not a notice\\n$")
                .arg(kMessages));
        const QRegularExpressionMatch counted = counts.match(err);
        QVERIFY2(counted.hasMatch(), qPrintable(err.right(2000)));
        const int saved = counted.captured(2).toInt();
        QCOMPARE(counted.captured(1).toInt(), saved);
        // At least 500 saved shows that the loss came after a commit, and fewer than 3000 that it
        // came before the end. Outside this range the test would not have tested an interruption.
        QVERIFY2(saved >= 500 && saved < kMessages, qPrintable(err.right(2000)));
        // What the lines tell as saved is what the table holds.
        QSet<QString> committed;
        const QRegularExpression parsed(QStringLiteral("^Parsed .*/;UID=([0-9]+) ! ! !$"),
                                        QRegularExpression::MultilineOption);
        for (const QRegularExpressionMatch& line : parsed.globalMatch(out)) {
            committed.insert(line.captured(1));
        }
        QCOMPARE(committed.size(), saved);
        QVERIFY(!out.contains(u"ERROR PARSING"));
        {
            // The block closes the store before the server is restarted and the next run writes to
            // the same database.
            const auto store = cli.folder().openStore();
            QCOMPARE(RegistrationIds(*store).size(), saved);
        }

        QVERIFY2(server.restart(&error), qPrintable(error));
        const QStringList flags =
            server.fetch(QStringLiteral("INBOX"), QStringLiteral("uid flags")).split(u'\n');
        QCOMPARE(flags.size(), kMessages);
        const QRegularExpression uid(QStringLiteral("^uid=([0-9]+) "));
        // Checked in one direction: a marked message must have been committed. The reverse may not
        // hold, because the connection can break after a commit and before its messages are
        // marked.
        for (const QString& message : flags.filter(u"$PostSWPosted")) {
            QVERIFY2(committed.contains(uid.match(message).captured(1)), qPrintable(message));
        }

        // This run goes straight to the server, without the relay.
        const CliResult again = cli.run({QStringLiteral("--database"), cli.folder().databasePath(),
                                         QStringLiteral("post"), QStringLiteral("--ca-file"),
                                         server.caFile(), server.uri(QStringLiteral("INBOX"))});
        QVERIFY2(again.exitCode == 0, qPrintable(again.err.right(2000)));
        // If the first run saved 1000, this one must save 2000. The number of duplicates is left
        // open, since messages that were committed but not marked are read again and found in the
        // table.
        QVERIFY2(again.err.contains(QStringLiteral(" %1 saved, ").arg(kMessages - saved)),
                 qPrintable(again.err.right(2000)));
        const auto store = cli.folder().openStore();
        QStringList ids = RegistrationIds(*store);
        QCOMPARE(ids.size(), kMessages);
        // The size is compared before and after: 3000 ids, and still 3000 without repeats, so no
        // notice is lost and none is there twice.
        ids.removeDuplicates();
        QCOMPARE(ids.size(), kMessages);
        QCOMPARE(
            server.fetch(QStringLiteral("INBOX"), QStringLiteral("flags")).count(u"$PostSWPosted"),
            kMessages);
    }

    void refusesAServerItCannotTrust() {
        CliProgram cli;
        QVERIFY(cli.isReady() && cli.folder().makeDatabase());
        QStringList args = imapArgs(cli, QStringLiteral("INBOX"));
        // Removes --ca-file, and then its value, which has moved to index 3. The server's
        // certificate is then unknown to the program.
        args.removeAt(3);
        args.removeAt(3);
        const CliResult run = cli.run(args);
        // Refused with status 2 while connecting, before the program could read mail.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(u"no trusted TLS connection to 127.0.0.1"), qPrintable(run.err));
    }

    void postsAMaildirAndMovesWhatIsInTheTable() {
        QTemporaryDir dir;
        const QString maildir = dir.filePath(QStringLiteral("Maildir"));
        const QString posted = dir.filePath(QStringLiteral("Posted"));
        QVERIFY(QDir().mkpath(maildir + QStringLiteral("/tmp")));
        const QByteArrayList messages = Messages();
        for (qsizetype i = 0; i < messages.size(); ++i) {
            // Even positions go to new without flags and odd ones to cur with the flag F: position
            // 0 becomes new/1700000000.M0.host and position 1 becomes cur/1700000001.M1.host:2,F.
            WriteFile(maildir + (i % 2 ? QStringLiteral("/cur") : QStringLiteral("/new")),
                      QStringLiteral("170000000%1.M%1.host%2").arg(i).arg(i % 2 ? ":2,F" : ""),
                      messages[i]);
        }
        CliProgram cli;
        QVERIFY(cli.isReady() && cli.folder().makeDatabase());
        const CliResult run = cli.run({QStringLiteral("post"), QStringLiteral("--mark-read"),
                                       QStringLiteral("--move-to"), posted, maildir});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.out.startsWith(
                     QStringLiteral("Parsed %1/new/1700000000.M0.host ! ! !\n").arg(maildir)),
                 qPrintable(run.out));
        QVERIFY(run.err.endsWith(u"8 messages: 6 saved, 0 duplicate, 1 failed, 1 not a notice\n"));
        const auto store = cli.folder().openStore();
        QCOMPARE(ReadAllRows(*store), RowsFromFiles());
        QStringList moved = QDir(posted + QStringLiteral("/cur")).entryList(QDir::Files);
        QCOMPARE(moved.size(), 6);
        // The flags a message had are kept and S is added behind them, in alphabetical order. A
        // message from new had none and gets the whole ending :2,S.
        QVERIFY(moved.contains(u"1700000001.M1.host:2,FS"));
        QVERIFY(moved.contains(u"1700000000.M0.host:2,S"));
        // Position 6, which failed, and position 7, without a notice, stay under their old names.
        // --mark-read gave them no S either, so they still look unread.
        QCOMPARE(QDir(maildir + QStringLiteral("/new")).entryList(QDir::Files),
                 QStringList{"1700000006.M6.host"});
        QCOMPARE(QDir(maildir + QStringLiteral("/cur")).entryList(QDir::Files),
                 QStringList{"1700000007.M7.host:2,F"});
    }

    // What the run asked of the mailbox and the server would not do after the commit fails the
    // run, though every row is saved: a script must not take a move that did not happen for
    // one that did. Each reason is said once, with all the messages it held back, however many
    // batches met it, and the messages stay where they were.
    void failsWhatTheServerRefusesAfterTheCommit_data() {
        QTest::addColumn<int>("maxKeywordLength");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("marked");  // whether the keywords were set
        // A name longer than any a file system takes, which Dovecot refuses to make.
        const QString tooLong(300, u'x');
        // Marking works in this row and moving does not, so the messages stay in INBOX with their
        // keywords. Both %1 in the expected text are filled with the long name.
        QTest::newRow("a mailbox it will not make")
            << 0 << QStringList{QStringLiteral("--move-to"), tooLong}
            << QStringLiteral(
                   "600 messages were not moved to %1: moving to %1 on 127.0.0.1 failed: ")
                   .arg(tooLong)
            << true;
        // $PostSWPosted has 13 characters and the server takes 5, so setting the keyword fails
        // after the rows are committed.
        QTest::newRow("keywords it will not keep")
            << 5 << QStringList{}
            << QStringLiteral(
                   "600 messages were not marked: UID STORE $PostSWPosted on "
                   "127.0.0.1 failed: ")
            << false;
    }
    void failsWhatTheServerRefusesAfterTheCommit() {
        QFETCH(int, maxKeywordLength);
        QFETCH(QStringList, options);
        QFETCH(QString, said);
        QFETCH(bool, marked);
        constexpr int kMessages = 600;  // in three fetches
        DovecotServer server;
        QString error;
        QVERIFY2(server.start(&error, {.maxKeywordLength = maxKeywordLength}), qPrintable(error));
        QVERIFY2(FillWithNotices(server, kMessages, &error) > 0, qPrintable(error));
        CliProgram cli;
        QVERIFY(cli.isReady() && cli.folder().makeDatabase());
        const QStringList args = PostInbox(cli, server, options);
        const CliResult run = cli.run(args);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(said), qPrintable(run.err));
        // The 600 messages come in several fetches that meet the same refusal, yet it is told
        // once, with the total.
        QVERIFY2(run.err.count(u" were not ") == 1, qPrintable(run.err));
        QVERIFY2(
            run.err.endsWith(u"600 messages: 600 saved, 0 duplicate, 0 failed, 0 not a notice\n"),
            qPrintable(run.err));
        const QString inbox = server.fetch(QStringLiteral("INBOX"), QStringLiteral("uid flags"));
        QCOMPARE(inbox.count(u"uid="), kMessages);
        QCOMPARE(inbox.count(u"$PostSWPosted"), marked ? kMessages : 0);

        // Unmarked, they are read again and found in the table; marked, they are handled.
        const CliResult again = cli.run(args);
        // The marked messages are not fetched again, so nothing is left to move and the second run
        // ends with 0. The unmarked ones come back as 600 duplicates, and marking them fails once
        // more.
        QCOMPARE(again.exitCode, marked ? 0 : 1);
        QVERIFY2(again.err.endsWith(
                     marked ? u"0 messages: 0 saved, 0 duplicate, 0 failed, 0 not a notice\n"
                            : u"600 messages: 0 saved, 600 duplicate, 0 failed, 0 not a notice\n"),
                 qPrintable(again.err));
    }

    // A Maildir whose messages cannot be moved where the run was asked to move them fails the
    // run the same way. CI runs as root, whom no permission stops: the program runs as an
    // ordinary user.
    void failsAMoveTheDiskRefuses_data() {
        QTest::addColumn<QString>("target");  // within the test's folder
        // The place for the path is filled in the test itself, because the temporary folder is not
        // known while the rows are being made.
        QTest::addColumn<QString>("why");     // the line's end, %1 the target
        QTest::newRow("a Maildir that cannot be written")
            << QStringLiteral("Posted")
            << QStringLiteral(
                   "cannot move messages into %1/new: Cannot open destination file: "
                   "Permission denied\n");
        // afile is an ordinary file, so no folder can be made beneath it, whatever the permissions
        // are.
        QTest::newRow("a Maildir that cannot be made")
            << QStringLiteral("afile/Posted") << QStringLiteral("cannot make the Maildir %1\n");
    }
    void failsAMoveTheDiskRefuses() {
        QFETCH(QString, target);
        QFETCH(QString, why);
        CliProgram cli;
        OrdinaryUser user;
        QTemporaryDir dir;
        QVERIFY(cli.isReady() && user.isReady() && dir.isValid());
        const QString maildir = dir.filePath(QStringLiteral("Maildir"));
        for (const char* sub : {"cur", "new", "tmp"}) {
            QVERIFY(QDir().mkpath(maildir + u'/' + QLatin1String(sub)));
        }
        for (int i = 1; i <= 3; ++i) {
            WriteFile(maildir + QStringLiteral("/new"), QStringLiteral("%1.M%1.host").arg(i),
                      PlainMessage(MailNotice(i).bytes(), "utf-8", Transfer::SevenBit));
        }
        // The Maildir is the user's; Posted is the test's, which the user may read alone.
        const QString posted = dir.filePath(target);
        WriteFile(dir.path(), QStringLiteral("afile"), "in the way");
        const QStringList postedFolders{
            dir.filePath(QStringLiteral("Posted")), dir.filePath(QStringLiteral("Posted/cur")),
            dir.filePath(QStringLiteral("Posted/new")), dir.filePath(QStringLiteral("Posted/tmp"))};
        const auto setPermissions = [&](QFile::Permissions permissions) {
            bool set = true;
            for (const QString& folder : postedFolders) {
                // The work stands to the left of the &&, so it is done for the remaining folders
                // even after one has failed, while the result stays false.
                set = (QDir().mkpath(folder) && QFile::setPermissions(folder, permissions)) && set;
            }
            return set;
        };
        // So that the temporary folder can be removed by a test that does not run as root.
        const auto writable = qScopeGuard(
            [&] { setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
        // Others may list and enter the folders but not write to them, which is what the ordinary
        // user meets when the program tries to move a message.
        QVERIFY(setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                               QFile::ExeOther));
        // If a folder above these paths were closed to the user, the run would fail for that
        // reason and not for the one under test.
        QVERIFY(OrdinaryUser::MayReach(cli.executable()) &&
                OrdinaryUser::MayReach(dir.filePath(QStringLiteral("Posted/new"))) &&
                OrdinaryUser::MayReach(dir.filePath(QStringLiteral("afile"))));
        // The source must belong to the user, so that the target is the one thing in the way of
        // the move.
        QVERIFY(user.give(maildir) && user.give(maildir + QStringLiteral("/new")) &&
                user.give(maildir + QStringLiteral("/cur")));
        // The user has to be able to write the database, so it is made in their home and by their
        // own run of the program.
        const QString database = user.home() + QStringLiteral("/customers.mdb");
        QCOMPARE(user.run(cli.executable(), {QStringLiteral("makedb"), database}).exitCode, 0);

        const CliResult run = user.run(
            cli.executable(), {QStringLiteral("--database"), database, QStringLiteral("post"),
                               QStringLiteral("--move-to"), posted, maildir});
        QCOMPARE(run.exitCode, 1);
        // Both values are filled in by one call of arg(), so a percent sign inside the path or the
        // reason is not taken for another place to fill.
        const QString line = QStringLiteral("postsw-cli: 3 messages were not moved to %1: %2")
                                 .arg(posted, why.arg(posted));
        QVERIFY2(run.err.contains(line), qPrintable(run.err));
        QVERIFY2(run.err.count(u" were not ") == 1, qPrintable(run.err));
        // The three rows stay saved although the move failed: the commit comes first and is not
        // undone.
        QVERIFY2(run.err.endsWith(u"3 messages: 3 saved, 0 duplicate, 0 failed, 0 not a notice\n"),
                 qPrintable(run.err));
        // The messages are still where they were, so a move can be asked for again once the target
        // is writable.
        QCOMPARE(QDir(maildir + QStringLiteral("/new")).entryList(QDir::Files).size(), 3);
    }

    void postsAnMboxAndLeavesItAsItWas() {
        QTemporaryDir dir;
        QByteArray mbox;
        for (const QByteArray& message : Messages()) {
            // The From line opens a message and the empty line after it sets it apart from the
            // next one, as the mbox form wants it.
            mbox += "From swreg@service.example Mon Jun  3 10:15:00 1996\n" + message + "\n";
        }
        const QString path = WriteFile(dir.path(), QStringLiteral("inbox"), mbox);
        // Taken before the run, to be compared afterwards: writing the same bytes back would leave
        // the content equal but change this time.
        const QDateTime modified = QFileInfo(path).lastModified();
        CliProgram cli;
        QVERIFY(cli.isReady() && cli.folder().makeDatabase());
        const CliResult run = cli.run({QStringLiteral("post"), path});
        QCOMPARE(run.exitCode, 1);
        // The messages of an mbox are named by the path and their number in the file, counted from
        // 1. Number 7 in the error line is the HTML message, and that line is in capitals, path
        // included.
        QVERIFY2(run.out.startsWith(QStringLiteral("Parsed %1:1 ! ! !\n").arg(path)),
                 qPrintable(run.out));
        QVERIFY(
            run.out.contains(QStringLiteral("< < < ERROR PARSING %1:7 > > >").arg(path.toUpper())));
        const auto store = cli.folder().openStore();
        QCOMPARE(ReadAllRows(*store), RowsFromFiles());
        QCOMPARE(ReadFile(path), mbox);
        QCOMPARE(QFileInfo(path).lastModified(), modified);
        // Nothing is left beside the file either, such as a lock or a temporary copy.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"inbox"});
        // The mbox stays as it is.
        QCOMPARE(cli.run({QStringLiteral("post"), QStringLiteral("--mark-read"), path}).exitCode,
                 2);
    }
};

// As the class is declared in this source file, its moc output has to be included below. The test
// functions run in the order they are declared, initTestCase before them.
QTEST_GUILESS_MAIN(TestMailPost)
#include "tst_mailpost.moc"
