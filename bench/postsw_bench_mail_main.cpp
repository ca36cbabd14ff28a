// postsw-bench-mail: what `make bench` runs for the mail sources. Posts 10,000 notices from a
// folder of files, a Maildir, an mbox and an IMAP mailbox on a Dovecot of its own (the first run,
// and the second that finds every message handled), against the limit of one
// `UID FETCH 1:* BODY.PEEK[]` on one connection; the IMAP rows again through a relay that holds
// each direction 1 ms. Writes the table to bench/mail-results.md next to the programs.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

#include "mail/imapsource.h"
#include "mail/localmailsources.h"
#include "noticegenerator.h"
#include "posting/foldersource.h"
#include "posting/postingrun.h"
#include "postingbench.h"
#include "store/databaselocation.h"
#include "store/storefactory.h"
#include "support/dovecotserver.h"
#include "support/tcprelay.h"

namespace {

constexpr int kMessages = 10000;

struct Row {
    QString what;
    double seconds = 0;
    qint64 saved = 0;
    QString note;
};

double SecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A run log that keeps nothing: the rows' own cost is what is measured.
class NoLog final : public Posting::RunLogSink {
public:
    void append(const Posting::RunLogEntry&) override {}
};

// Posts `source` into a new database in a program folder of its own.
Row Post(const QString& what, Posting::NoticeSource& source, const QString& programFolder) {
    const auto store = Store::OpenCustomerStore(Store::DefaultDatabasePath(programFolder));
    NoLog quiet;
    Row row{what};
    Posting::RunSummary summary;
    row.seconds =
        SecondsOf([&] { summary = Posting::PostNotices(source, *store, programFolder, quiet); });
    row.saved = summary.saved;
    return row;
}

QString NewProgramFolder(const QTemporaryDir& scratch, const QString& name) {
    const QString folder = scratch.filePath(name);
    QString error;
    if (!QDir().mkpath(folder) || !Bench::MakeDatabase(folder, &error)) {
        std::fprintf(stderr, "cannot make %s: %s\n", qPrintable(folder), qPrintable(error));
        std::exit(1);
    }
    return folder;
}

// The bench's own minimal client: LOGIN, EXAMINE and one UID FETCH of every body, read to its
// tagged end; the time and the bytes are the fetch's alone.
Row FetchEverything(const QString& what, int port, const QString& caFile) {
    QSslSocket socket;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(caFile));
    socket.setSslConfiguration(tls);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(port));
    QByteArray received;
    const auto until = [&](const QByteArray& end) {
        while (!received.contains(end) && socket.waitForReadyRead(60000)) {
            received += socket.readAll();
        }
    };
    if (!socket.waitForEncrypted(60000)) {
        return {what, 0, 0, QStringLiteral("no TLS: ") + socket.errorString()};
    }
    until("\r\n");
    socket.write("a LOGIN ann " +
                 ("\"" +
                  TestSupport::DovecotServer::password()
                      .toUtf8()
                      .replace("\\", "\\\\")
                      .replace("\"", "\\\"") +
                  "\"") +
                 "\r\nb EXAMINE INBOX\r\n");
    until("\r\nb ");
    until("\r\n");
    received.clear();
    Row row{what};
    row.seconds = SecondsOf([&] {
        socket.write("c UID FETCH 1:* BODY.PEEK[]\r\n");
        until("\r\nc OK");
    });
    row.saved = kMessages;
    row.note = QStringLiteral("%1 MB received").arg(double(received.size()) / 1e6, 0, 'f', 1);
    return row;
}

QStringList SessionLines(const TestSupport::DovecotServer& server) {
    QFile log(QFileInfo(server.caFile()).dir().filePath(QStringLiteral("dovecot.log")));
    log.open(QIODevice::ReadOnly);
    return QString::fromUtf8(log.readAll()).split(u'\n').filter(QStringLiteral("Logged out"));
}

// The message bodies the server sent in the sessions that ended after the first `before`, as
// each session's last line in its log counts them.
qint64 BodyBytesSince(const TestSupport::DovecotServer& server, qsizetype before) {
    const QStringList sessions = SessionLines(server);
    qint64 bytes = 0;
    for (qsizetype i = before; i < sessions.size(); ++i) {
        const qsizetype at = sessions[i].indexOf(QStringLiteral("body_bytes="));
        bytes += at < 0 ? 0 : sessions[i].mid(at + 11).section(u' ', 0, 0).toLongLong();
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch(QCoreApplication::applicationDirPath() +
                          QStringLiteral("/bench/mail-XXXXXX"));
    QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/bench"));
    QList<Row> rows;
    QString error;

    const QString folder = scratch.filePath(QStringLiteral("notices"));
    const QString maildir = scratch.filePath(QStringLiteral("Maildir"));
    const QString mbox = scratch.filePath(QStringLiteral("mbox"));
    QDir().mkpath(folder);
    QDir().mkpath(maildir + QStringLiteral("/new"));
    QDir().mkpath(maildir + QStringLiteral("/cur"));
    if (!Bench::WriteNoticeFolder(folder, kMessages, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QFile mboxFile(mbox);
    mboxFile.open(QIODevice::WriteOnly);
    TestSupport::DovecotServer server;
    if (!server.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    for (int i = 0; i < kMessages; ++i) {
        // A notice file is a mail message as it stands.
        const QByteArray message = Bench::NoticeBytes(i);
        const QString name = QStringLiteral("%1.M%2.bench").arg(1700000000 + i).arg(i);
        for (const QString& inbox : {maildir, server.inboxFolder()}) {
            QFile file(inbox + QStringLiteral("/new/") + name);
            file.open(QIODevice::WriteOnly);
            file.write(message);
        }
        mboxFile.write("From swreg@service.example Mon Jun  3 10:15:00 1996\n" + message + "\n");
    }
    mboxFile.close();
    // The server reads a Maildir it has not seen once, before any timing.
    Mail::ImapChoices choices;
    choices.address = *Mail::ImapAddress::Parse(server.uri(QStringLiteral("INBOX")), &error);
    choices.password = TestSupport::DovecotServer::password();
    choices.caFile = server.caFile();
    choices.readOnly = true;
    { Mail::ImapSource(choices).size(); }
    choices.readOnly = false;

    {
        Posting::FolderSource source(folder);
        rows << Post(QStringLiteral("folder of notice files"), source,
                     NewProgramFolder(scratch, QStringLiteral("p-folder")));
    }
    {
        Mail::MaildirSource source(maildir);
        rows << Post(QStringLiteral("Maildir"), source,
                     NewProgramFolder(scratch, QStringLiteral("p-maildir")));
    }
    {
        Mail::MboxSource source(mbox);
        rows << Post(QStringLiteral("mbox"), source,
                     NewProgramFolder(scratch, QStringLiteral("p-mbox")));
    }
    for (const bool relayed : {false, true}) {
        const TestSupport::TcpRelay relay(server.imapsPort(),
                                          {.delay = std::chrono::milliseconds(1)});
        Mail::ImapChoices through = choices;
        through.address.port = relayed ? relay.port() : server.imapsPort();
        const QString suffix = relayed ? QStringLiteral(", 1 ms relay") : QString();
        rows << FetchEverything(QStringLiteral("limit: one UID FETCH 1:*") + suffix,
                                through.address.port, server.caFile());
        const QString program = NewProgramFolder(scratch, QStringLiteral("p-imap%1").arg(relayed));
        through.recordPath = program + QStringLiteral("/postsw-mailboxes.ini");
        for (const int run : {1, 2}) {
            const qsizetype sessions = SessionLines(server).size();
            Row row;
            // The whole run: connecting, searching, posting and the keywords.
            std::unique_ptr<Mail::ImapSource> source;
            const double opened =
                SecondsOf([&] { source = std::make_unique<Mail::ImapSource>(through); });
            row = Post(QStringLiteral("IMAP run %1").arg(run) + suffix, *source, program);
            row.seconds += opened + SecondsOf([&] { source.reset(); });
            // The server writes a session's last line once the client has gone.
            QThread::msleep(200);
            row.note = QStringLiteral("body bytes sent: %1").arg(BodyBytesSince(server, sessions));
            rows << row;
        }
        // The next pass starts from a mailbox no run has marked.
        QProcess::execute(
            QStringLiteral("doveadm"),
            {QStringLiteral("-c"),
             QFileInfo(server.caFile()).dir().filePath(QStringLiteral("dovecot.conf")),
             QStringLiteral("flags"), QStringLiteral("remove"), QStringLiteral("-u"),
             TestSupport::DovecotServer::user(),
             QStringLiteral("$PostSWPosted $PostSWNoNotice $PostSWFailed"),
             QStringLiteral("mailbox"), QStringLiteral("INBOX"), QStringLiteral("all")});
    }

    QString table =
        QStringLiteral("| %1 messages | seconds | saved | |\n|---|---:|---:|---|\n").arg(kMessages);
    for (const Row& row : rows) {
        table += QStringLiteral("| %1 | %2 | %3 | %4 |\n")
                     .arg(row.what)
                     .arg(row.seconds, 0, 'f', 3)
                     .arg(row.saved)
                     .arg(row.note);
    }
    std::printf("%s", qPrintable(table));
    QFile results(QCoreApplication::applicationDirPath() +
                  QStringLiteral("/bench/mail-results.md"));
    if (results.open(QIODevice::WriteOnly)) {
        results.write(table.toUtf8());
    }
    return 0;
}
