// One IMAP connection against a real Dovecot: TLS and its refusals, the login, the mailbox's
// facts, searching by keyword, fetching in one command, flags, moving, IDLE.
#include <QTest>

#include <thread>

#include "mail/imapsession.h"
#include "support/dovecotserver.h"
#include "support/mailmessages.h"

using namespace TestSupport;
using Mail::ImapAddress;
using Mail::ImapSession;

namespace {

// Each slot opens a session of its own, and the order is fixed: connect() with an address and an
// authority file, login(), open() for the mailbox's facts, then the commands. The slots that
// expect a refusal stop at connect(). Most of them share server_ and its INBOX, where
// initTestCase() puts three messages; the first slot expects the UIDs 1 to 3, so it has to run
// before those that deliver more. A server with other settings is started within the slot that
// needs it.
ImapAddress AddressOf(const DovecotServer& server, const QString& mailbox, bool imaps = true) {
    QString error;
    return *ImapAddress::Parse(server.uri(mailbox, imaps), &error);
}

// The number in the body is what finds a message again: Message(9) holds the text "message 9".
QByteArray Message(int number) {
    return PlainMessage("message " + QByteArray::number(number) + "\n", "utf-8",
                        Transfer::SevenBit);
}

}  // namespace

class TestImapSession : public QObject {
    Q_OBJECT

    DovecotServer server_;

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(server_.start(&error), qPrintable(error));
        // Delivered one after another into an empty mailbox, the messages get the UIDs 1, 2 and 3,
        // which the next slot relies on.
        for (int i = 1; i <= 3; ++i) {
            QVERIFY2(server_.deliver(QStringLiteral("INBOX"), Message(i), &error),
                     qPrintable(error));
        }
    }

    void fetchesSearchesAndFlags() {
        ImapSession session;
        QString error;
        QVERIFY2(
            session.connect(AddressOf(server_, QStringLiteral("INBOX")), server_.caFile(), &error),
            qPrintable(error));
        QVERIFY2(session.login(DovecotServer::user(), {DovecotServer::password()}, &error),
                 qPrintable(error));
        ImapSession::Mailbox mailbox;
        QVERIFY2(session.open(QStringLiteral("INBOX"), false, &mailbox, &error), qPrintable(error));
        // IMAP gives a mailbox a UIDVALIDITY above zero, so a 0 here would mean that it was not
        // read.
        QVERIFY(mailbox.uidValidity != 0);
        QVERIFY(mailbox.keepsKeywords);

        const QStringList keywords{QStringLiteral("$PostSWPosted"),
                                   QStringLiteral("$PostSWNoNotice")};
        std::vector<quint32> uids;
        QVERIFY2(session.searchWithout(keywords, &uids, &error), qPrintable(error));
        QCOMPARE(uids, (std::vector<quint32>{1, 2, 3}));
        QByteArrayList bodies;
        // Asking for 1 and 3 leaves a gap, so a session that fetched the range 1:3 would be found
        // out.
        QVERIFY2(session.fetch(
                     {1, 3},
                     [&](quint32 uid, std::string_view body) {
                         // The body is a view, so it is copied before the callback returns. Mail
                         // travels with CRLF and Message() is written with LF, so the line ends
                         // are changed before the comparison.
                         bodies.append(
                             QByteArray::number(uid) + ":" +
                             QByteArray(body.data(), qsizetype(body.size())).replace("\r\n", "\n"));
                     },
                     &error),
                 qPrintable(error));
        QCOMPARE(bodies, (QByteArrayList{"1:" + Message(1), "3:" + Message(3)}));
        // BODY.PEEK leaves the messages unread.
        QVERIFY(
            !server_.fetch(QStringLiteral("INBOX"), QStringLiteral("flags")).contains(u"\\Seen"));

        QVERIFY2(session.addFlag({1, 2}, QStringLiteral("$PostSWPosted"), &error),
                 qPrintable(error));
        QVERIFY2(session.searchWithout(keywords, &uids, &error), qPrintable(error));
        // Messages 1 and 2 carry one of the two keywords, and that is enough to leave them out.
        // The result also shows that the vector is replaced and not added to.
        QCOMPARE(uids, std::vector<quint32>{3});
        // With no keywords to look for, nothing is left out.
        QVERIFY2(session.searchWithout({}, &uids, &error), qPrintable(error));
        QCOMPARE(uids, (std::vector<quint32>{1, 2, 3}));
    }

    void movesIntoANewMailboxWithAName() {
        QString error;
        // Delivered before the session opens the mailbox, so the search below includes it and uids
        // cannot be empty.
        QVERIFY2(server_.deliver(QStringLiteral("INBOX"), Message(9), &error), qPrintable(error));
        ImapSession session;
        QVERIFY2(session.connect(AddressOf(server_, QStringLiteral("INBOX")), server_.caFile(),
                                 &error) &&
                     session.login(DovecotServer::user(), {DovecotServer::password()}, &error),
                 qPrintable(error));
        ImapSession::Mailbox mailbox;
        QVERIFY2(session.open(QStringLiteral("INBOX"), false, &mailbox, &error), qPrintable(error));
        std::vector<quint32> uids;
        QVERIFY2(session.searchWithout({}, &uids, &error), qPrintable(error));
        // UIDs grow with each delivery, so the last one is that of message 9.
        const quint32 last = uids.back();
        // Nothing here makes the target mailbox, so move() has to. IMAP's own form of UTF-7
        // encodes both the "ä" and the "&", and the spaces need quoting.
        QVERIFY2(session.move({last}, QStringLiteral("Verkäufe & Co"), &error), qPrintable(error));
        QVERIFY(server_.fetch(QStringLiteral("Verkäufe & Co"), QStringLiteral("body"))
                    .contains(u"message 9"));
        // A copy that was not removed from INBOX would pass the check above, so both sides are
        // looked at.
        QVERIFY(
            !server_.fetch(QStringLiteral("INBOX"), QStringLiteral("body")).contains(u"message 9"));
    }

    void idleHearsOfAnArrival() {
        QString error;
        ImapSession session;
        // false asks for the address without imaps, so this slot also takes the way through
        // STARTTLS.
        QVERIFY2(session.connect(AddressOf(server_, QStringLiteral("INBOX"), false),
                                 server_.caFile(), &error) &&
                     session.login(DovecotServer::user(), {DovecotServer::password()}, &error),
                 qPrintable(error));
        ImapSession::Mailbox mailbox;
        QVERIFY2(session.open(QStringLiteral("INBOX"), true, &mailbox, &error), qPrintable(error));
        QVERIFY(session.canIdle());
        bool delivered = false;
        // idle() blocks this thread, so another one delivers, after 300 ms in which the session
        // can begin to wait. It has an error text of its own, as two threads must not write to the
        // same string.
        std::thread arrival([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            QString why;
            delivered = server_.deliver(QStringLiteral("INBOX"), Message(5), &why);
        });
        bool changed = false;
        const bool idled = session.idle(
            20, [] { return false; }, &changed, &error);
        // The join comes before any check: a failed QVERIFY returns from the slot, and destroying
        // a thread that was not joined ends the program. After it, delivered can be read without a
        // race.
        arrival.join();
        QVERIFY2(idled, qPrintable(error));
        QVERIFY(delivered);
        QVERIFY(changed);
    }

    void refusesWhatIsNotSafe_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("withCa");
        QTest::addColumn<QString>("reason");
        // Each row spoils one thing. The first keeps the right host but names no authority; the
        // second has the authority but a host name that the certificate does not carry.
        QTest::newRow("no authority")
            << QStringLiteral("127.0.0.1") << false << QStringLiteral("self-signed");
        QTest::newRow("another name")
            << QStringLiteral("localhost") << true << QStringLiteral("host name");
    }
    void refusesWhatIsNotSafe() {
        QFETCH(QString, host);
        QFETCH(bool, withCa);
        QFETCH(QString, reason);
        ImapAddress address = AddressOf(server_, QStringLiteral("INBOX"));
        // The host is changed after parsing, so the port stays and the connection still reaches
        // this server.
        address.host = host;
        ImapSession session;
        QString error;
        QVERIFY(!session.connect(address, withCa ? server_.caFile() : QString(), &error));
        // The reason is checked as well, so a connection that fails for some other cause does not
        // pass for a refusal.
        QVERIFY2(error.contains(reason, Qt::CaseInsensitive), qPrintable(error));
    }

    void refusesAServerWithoutStarttls() {
        DovecotServer plain;
        QString error;
        QVERIFY2(plain.start(&error, {.tls = false}), qPrintable(error));
        ImapSession session;
        // The session stops before the login, so no password goes over the open line.
        QVERIFY(
            !session.connect(AddressOf(plain, QStringLiteral("INBOX"), false), QString(), &error));
        QVERIFY2(error.contains(u"offers no STARTTLS"), qPrintable(error));
    }

    void seesAServerThatKeepsNoKeywords() {
        DovecotServer strict;
        QString error;
        QVERIFY2(strict.start(&error, {.keywords = false}), qPrintable(error));
        ImapSession session;
        QVERIFY2(
            session.connect(AddressOf(strict, QStringLiteral("INBOX")), strict.caFile(), &error) &&
                session.login(DovecotServer::user(), {DovecotServer::password()}, &error),
            qPrintable(error));
        ImapSession::Mailbox mailbox;
        // The server's log is added to the message here, since a failure may lie in its changed
        // settings.
        QVERIFY2(session.open(QStringLiteral("INBOX"), false, &mailbox, &error),
                 qPrintable(error + strict.logTail()));
        // Login and opening work as usual; the missing keywords show up as a fact about the
        // mailbox, not as an error.
        QVERIFY(!mailbox.keepsKeywords);
    }
};

QTEST_GUILESS_MAIN(TestImapSession)
#include "tst_imapsession.moc"
