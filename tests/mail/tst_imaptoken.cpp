// Logging in with an OAuth 2 bearer token against a real Dovecot that checks each token: when a
// secret goes as a token and by which mechanism, the refusals and their reasons, and a session
// that is still in step after a refusal.
#include <QTest>

#include "mail/imapsession.h"
#include "support/dovecotserver.h"

using namespace TestSupport;
using Mail::ImapAddress;
using Mail::ImapSession;
using Mail::MailSecret;

namespace {

ImapAddress AddressOf(const DovecotServer& server) {
    QString error;
    return *ImapAddress::Parse(server.uri(QStringLiteral("INBOX")), &error);
}

// The mechanism of the server's last login, as its log names it.
QString LastLoginMethod(const DovecotServer& server) {
    const QStringList logins = server.logTail().split(u'\n').filter(u"Login: user=<ann>");
    const QString last = logins.value(logins.size() - 1);
    const qsizetype at = last.indexOf(u"method=");
    return at < 0 ? QString() : last.mid(at + 7).section(u',', 0, 0);
}

}  // namespace

class TestImapToken : public QObject {
    Q_OBJECT

    // Passwords, and tokens by OAUTHBEARER or XOAUTH2, with SASL-IR.
    DovecotServer mixed_;
    // Tokens alone by XOAUTH2 (so LOGINDISABLED), without SASL-IR.
    DovecotServer tokensOnly_;

    DovecotServer& server(const QString& name) { return name == u"mixed" ? mixed_ : tokensOnly_; }

    QString secretOf(const QString& server, const QString& kind) {
        if (kind == u"password") {
            return DovecotServer::password();
        }
        return QString::fromLatin1(this->server(server).bearerToken(kind == u"forged"));
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(mixed_.start(&error, {.tokenMechanisms = {QStringLiteral("oauthbearer"),
                                                           QStringLiteral("xoauth2")}}),
                 qPrintable(error));
        QVERIFY2(tokensOnly_.start(&error, {.tokenMechanisms = {QStringLiteral("xoauth2")},
                                            .passwords = false,
                                            .withheld = {QStringLiteral("SASL-IR")}}),
                 qPrintable(error));
    }

    void logsInAsTheSecretAllows_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("secret");  // password, token or forged (a token refused)
        QTest::addColumn<bool>("mayBeToken");
        QTest::addColumn<QString>("method");  // the server's name of the login; empty: refused
        QTest::addColumn<QString>("error");
        QTest::newRow("a password first by LOGIN") << "mixed"
                                                   << "password" << true << "PLAIN" << QString();
        QTest::newRow("a token once LOGIN refused it, by OAUTHBEARER")
            << "mixed"
            << "token" << true << "OAUTHBEARER" << QString();
        QTest::newRow("a token alone where LOGINDISABLED, by XOAUTH2")
            << "tokensOnly"
            << "token" << true << "XOAUTH2" << QString();
        QTest::newRow("a password from elsewhere never as a token")
            << "mixed"
            << "token" << false << QString()
            << "the login as ann on 127.0.0.1 failed: Authentication failed.";
        QTest::newRow("a forged token refused both ways")
            << "mixed"
            << "forged" << true << QString()
            << "the login as ann on 127.0.0.1 failed: Authentication failed.; with the same line "
               "as an OAuth 2 bearer token (OAUTHBEARER): Authentication failed. "
               "(status invalid_token)";
        QTest::newRow("a forged token where LOGINDISABLED")
            << "tokensOnly"
            << "forged" << true << QString()
            << "the login as ann on 127.0.0.1 with an OAuth 2 bearer token (XOAUTH2) failed: "
               "Authentication failed. (status 401)";
        QTest::newRow("no password where LOGINDISABLED")
            << "tokensOnly"
            << "password" << false << QString()
            << "the login as ann on 127.0.0.1 failed: the server takes no password "
               "(LOGINDISABLED); it takes an OAuth 2 bearer token, which only "
               "mail_password_command gives";
    }
    void logsInAsTheSecretAllows() {
        QFETCH(QString, server);
        QFETCH(QString, secret);
        QFETCH(bool, mayBeToken);
        QFETCH(QString, method);
        QFETCH(QString, error);
        DovecotServer& dovecot = this->server(server);
        const QString text = secretOf(server, secret);
        ImapSession session;
        QString why;
        QVERIFY2(session.connect(AddressOf(dovecot), dovecot.caFile(), &why), qPrintable(why));
        const bool loggedIn = session.login(DovecotServer::user(), {text, mayBeToken}, &why);
        QCOMPARE(why, error);
        QCOMPARE(loggedIn, !method.isEmpty());
        if (loggedIn) {
            QCOMPARE(LastLoginMethod(dovecot), method);
        } else {
            // The refusal ended the exchange: the session takes the right secret next.
            const QString right = secretOf(server, server == u"mixed" ? "password" : "token");
            QVERIFY2(session.login(DovecotServer::user(), {right, true}, &why),
                     qPrintable(why + dovecot.logTail()));
        }
        ImapSession::Mailbox mailbox;
        QVERIFY2(session.open(QStringLiteral("INBOX"), true, &mailbox, &why), qPrintable(why));
        QVERIFY(!why.contains(text));
    }
};

QTEST_GUILESS_MAIN(TestImapToken)
#include "tst_imaptoken.moc"
