// Logging in with an OAuth 2 bearer token against a real Dovecot that checks each token: when a
// secret goes as a token and by which mechanism, the refusals and their reasons, and a session
// that is still in step after a refusal; and a server that never ends the exchange.
#include <QEventLoop>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <future>
#include <thread>

#include "mail/imapsession.h"
#include "mail/imaptoken_p.h"
#include "support/dovecotserver.h"

using namespace TestSupport;
using Mail::ImapAddress;
using Mail::ImapSession;
using Mail::MailSecret;
using Mail::TokenMechanism;

namespace {

ImapAddress AddressOf(const DovecotServer& server) {
    QString error;
    return *ImapAddress::Parse(server.uri(QStringLiteral("INBOX")), &error);
}

// The server's logins, as its log names them. The log is written by a process of its own, so a
// login's line may come a moment after the client is in.
QStringList LoginsIn(const DovecotServer& server) {
    return server.log().split(u'\n').filter(u"Login: user=<ann>");
}

// The mechanism of the server's last login.
QString LastLoginMethod(const DovecotServer& server) {
    const QStringList logins = LoginsIn(server);
    const QString last = logins.value(logins.size() - 1);
    const qsizetype at = last.indexOf(u"method=");
    return at < 0 ? QString() : last.mid(at + 7).section(u',', 0, 0);
}

// A server that asks again after every answer, as no real one does on demand: only the client's
// own limit ends the exchange. It serves one session on its own thread.
class EndlessChallenges {
public:
    EndlessChallenges(const QString& certFile, const QString& keyFile) {
        std::promise<int> listening;
        std::future<int> port = listening.get_future();
        thread_ =
            std::thread([this, certFile, keyFile, listening = std::move(listening)]() mutable {
                serve(certFile, keyFile, listening);
            });
        port_ = port.get();
    }
    ~EndlessChallenges() { thread_.join(); }

    int port() const { return port_; }
    /// How many challenges the client answered.
    int answers() const { return answers_; }

private:
    // The accepted connection's descriptor, for a TLS socket of its own.
    struct Listener : QTcpServer {
        qintptr descriptor = -1;
        void incomingConnection(qintptr handle) override { descriptor = handle; }
    };

    void serve(const QString& certFile, const QString& keyFile, std::promise<int>& listening) {
        Listener listener;
        listening.set_value(listener.listen(QHostAddress::LocalHost) ? listener.serverPort() : 0);
        if (!listener.waitForNewConnection(20000) || listener.descriptor < 0) {
            return;
        }
        QFile key(keyFile);
        key.open(QIODevice::ReadOnly);
        QSslSocket tls;
        QSslSocket* const socket = &tls;
        socket->setSocketDescriptor(listener.descriptor);
        socket->setLocalCertificate(QSslCertificate::fromPath(certFile).value(0));
        socket->setPrivateKey(QSslKey(&key, QSsl::Rsa));
        socket->startServerEncryption();
        if (!socket->waitForEncrypted(20000)) {
            return;
        }
        const QByteArray challenge = R"({"status":"invalid_token"})";
        socket->write("* OK [CAPABILITY IMAP4rev1 SASL-IR LOGINDISABLED AUTH=OAUTHBEARER] hi\r\n");
        socket->waitForBytesWritten(20000);
        for (;;) {
            // A client that has answered a challenge would answer the next one at once.
            while (!socket->canReadLine()) {
                if (!socket->waitForReadyRead(answers_ > 0 ? 1000 : 20000)) {
                    return;
                }
            }
            const QByteArray line = socket->readLine();
            if (line.contains(" CAPABILITY")) {
                socket->write("* CAPABILITY IMAP4rev1 SASL-IR LOGINDISABLED AUTH=OAUTHBEARER\r\n" +
                              line.split(' ').value(0) + " OK done\r\n");
            } else {
                answers_ += line.contains(" AUTHENTICATE ") ? 0 : 1;
                if (answers_ > 3) {
                    return;  // a client without a limit of its own meets this one
                }
                socket->write("+ " + challenge.toBase64() + "\r\n");
            }
            socket->waitForBytesWritten(20000);
        }
    }

    std::thread thread_;
    int port_ = 0;
    std::atomic<int> answers_ = 0;
};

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
    // The server reads the fields; the escapes of a name with "," or "=" are RFC 5801's.
    void writesEachMechanismsResponse_data() {
        QTest::addColumn<TokenMechanism>("mechanism");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("response");
        QTest::newRow("OAUTHBEARER") << TokenMechanism::OAuthBearer << QByteArray("ann")
                                     << QByteArray(
                                            "n,a=ann,\x01host=mail.example\x01port=993"
                                            "\x01"
                                            "auth=Bearer t0k.en\x01\x01");
        QTest::newRow("OAUTHBEARER, a name with , and =")
            << TokenMechanism::OAuthBearer << QByteArray("a,b=c")
            << QByteArray(
                   "n,a=a=2Cb=3Dc,\x01host=mail.example\x01port=993"
                   "\x01"
                   "auth=Bearer t0k.en\x01\x01");
        QTest::newRow("XOAUTH2") << TokenMechanism::XOAuth2 << QByteArray("a,b=c")
                                 << QByteArray(
                                        "user=a,b=c\x01"
                                        "auth=Bearer t0k.en\x01\x01");
    }
    void writesEachMechanismsResponse() {
        QFETCH(TokenMechanism, mechanism);
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, response);
        QCOMPARE(
            Mail::TokenResponse(mechanism, user, QStringLiteral("mail.example"), 993, "t0k.en"),
            response);
    }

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
        const qsizetype loginsBefore = LoginsIn(dovecot).size();
        const bool loggedIn = session.login(DovecotServer::user(), {text, mayBeToken}, &why);
        QCOMPARE(why, error);
        QCOMPARE(loggedIn, !method.isEmpty());
        if (loggedIn) {
            QTRY_VERIFY(LoginsIn(dovecot).size() > loginsBefore);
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

    void endsAnExchangeThatWouldNeverEnd() {
        EndlessChallenges server(mixed_.caFile(), mixed_.keyFile());
        QVERIFY(server.port() != 0);
        QString error;
        const auto address = ImapAddress::Parse(
            QStringLiteral("imaps://ann@127.0.0.1:%1/INBOX").arg(server.port()), &error);
        ImapSession session;
        QVERIFY2(session.connect(*address, mixed_.caFile(), &error), qPrintable(error));
        QVERIFY(!session.login(DovecotServer::user(), {QStringLiteral("t0k.en"), true}, &error));
        QCOMPARE(error,
                 QStringLiteral("the login as ann on 127.0.0.1 with an OAuth 2 bearer token "
                                "(OAUTHBEARER) failed: the server's answer could not be read "
                                "(status invalid_token)"));
        // The refusal's challenge, answered once.
        QCOMPARE(server.answers(), 1);
    }
};

QTEST_GUILESS_MAIN(TestImapToken)
#include "tst_imaptoken.moc"
