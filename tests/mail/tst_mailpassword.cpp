// Where a mailbox's password comes from, in order: the keyring, ~/.netrc, the command, the URI.
#include <QTemporaryDir>
#include <QTest>

#include "mail/mailpassword.h"
#include "support/programfolder.h"

using namespace Mail;

namespace {

const QByteArray kNetrc =
    "machine other.example login ann password wrong\n"
    "macdef init\nmachine mail.example password in-a-macro\n\n"
    "machine mail.example\n  login bob password bobs\n"
    "machine mail.example login ann password \"anns\"\n"
    "default login ann password fallback\n";

ImapAddress Address(const QString& uri) {
    QString error;
    return ImapAddress::Parse(uri, &error).value_or(ImapAddress());
}

}  // namespace

class TestMailPassword : public QObject {
    Q_OBJECT

private slots:
    void readsNetrc_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("machine and login") << "mail.example"
                                           << "bob"
                                           << "bobs";
        QTest::newRow("quotes are the password's") << "mail.example"
                                                   << "ann"
                                                   << "\"anns\"";
        QTest::newRow("default") << "elsewhere.example"
                                 << "ann"
                                 << "fallback";
        QTest::newRow("no entry for the user") << "mail.example"
                                               << "carol" << QString();
    }
    void readsNetrc() {
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QTemporaryDir dir;
        const QString netrc = TestSupport::WriteFile(dir.path(), QStringLiteral("netrc"), kNetrc);
        QCOMPARE(NetrcPassword(netrc, host, user).value_or(QString()), password);
    }

    void takesTheFirstSourceThatHasOne_data() {
        QTest::addColumn<bool>("keyring");
        QTest::addColumn<bool>("netrc");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("warned");
        // Only the command's line may be an OAuth 2 bearer token as well.
        QTest::addColumn<bool>("mayBeToken");
        QTest::newRow("keyring") << true << true << "echo cmd"
                                 << "kept" << false << false;
        QTest::newRow("netrc") << false << true << "echo cmd"
                               << "from-netrc" << false << false;
        QTest::newRow("command's first line") << false << false << "printf 'token\\r\\nsecond\\n'"
                                              << "token" << false << true;
        QTest::newRow("the URI, with a warning") << false << false << ""
                                                 << "in-uri" << true << false;
    }
    void takesTheFirstSourceThatHasOne() {
        QFETCH(bool, keyring);
        QFETCH(bool, netrc);
        QFETCH(QString, command);
        QFETCH(QString, password);
        QFETCH(bool, warned);
        QFETCH(bool, mayBeToken);
        QTemporaryDir dir;
        const ImapAddress address =
            Address(QStringLiteral("imaps://ann:in-uri@mail.example/INBOX"));
        PasswordSources sources;
        QString askedFor;
        if (keyring) {
            sources.keyring = [&](const QString& key) {
                askedFor = key;
                return std::optional<QString>(QStringLiteral("kept"));
            };
        }
        if (netrc) {
            sources.netrcPath =
                TestSupport::WriteFile(dir.path(), QStringLiteral("netrc"),
                                       "machine mail.example login ann password from-netrc\n");
        }
        sources.command = command;
        const FoundPassword found = FindMailPassword(address, sources);
        QCOMPARE(found.error, QString());
        QCOMPARE(found.secret.text, password);
        QCOMPARE(found.secret.mayBeBearerToken, mayBeToken);
        QCOMPARE(!found.warning.isEmpty(), warned);
        QVERIFY(!found.warning.contains(u"in-uri"));
        if (keyring) {
            QCOMPARE(askedFor, QStringLiteral("imaps://ann@mail.example:993"));
        }
    }

    void saysWhereAPasswordMayGo() {
        const FoundPassword found =
            FindMailPassword(Address(QStringLiteral("imap://ann@mail.example/INBOX")), {});
        QVERIFY(found.secret.text.isEmpty());
        QCOMPARE(found.error,
                 QStringLiteral("no password for ann@mail.example: run postsw-cli login "
                                "imap://ann@mail.example/INBOX, or add it to ~/.netrc or set "
                                "mail_password_command in postsw.ini"));
        PasswordSources failing;
        failing.command = QStringLiteral("exit 3");
        QCOMPARE(
            FindMailPassword(Address(QStringLiteral("imaps://ann@mail.example/INBOX")), failing)
                .error,
            QStringLiteral("mail_password_command gave no password (exit status 3)"));
    }
};

QTEST_GUILESS_MAIN(TestMailPassword)
#include "tst_mailpassword.moc"
