// postsw-bench-mail: what `make bench` runs for the mail sources. Posts 10,000 notices from a
// folder of files, a Maildir, an mbox and an IMAP mailbox on Dovecots of its own (one keeping
// its mail in a Maildir, one in an mdbox; the first run, and the second that finds every message
// handled), against the limit of one `UID FETCH 1:* BODY.PEEK[]` on one connection; the IMAP
// rows again through a relay that holds each direction 1 ms. Then the same at 100,000 messages,
// the mdbox server alone, to show the peak memory flat. Each run is a
// process of its own (postsw-bench-run), which gives its time and its peak resident set. Writes
// the tables to bench/mail-results.md next to the programs.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "mail/imapsource.h"
#include "noticegenerator.h"
#include "peakmemory.h"
#include "postingbench.h"
#include "support/dovecotserver.h"
#include "support/tcprelay.h"

namespace {

using TestSupport::DovecotServer;

constexpr int kMessages = 10000;
constexpr int kManyMessages = 100000;
constexpr double kMiB = 1024.0 * 1024.0;

// Thrown to end the bench; unwinding stops the servers and removes the scratch files.
struct BenchFailure {
    QString why;
};

[[noreturn]] void Fail(const QString& why) {
    throw BenchFailure{why};
}

// Enough runs of each row for a steady median at 10,000; one at 100,000, which is there for
// its memory.
int RepetitionsFor(int messages) {
    return messages <= kMessages ? 3 : 1;
}

double Median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const size_t middle = samples.size() / 2;
    return samples.size() % 2 == 1 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

struct Row {
    QString what;
    std::vector<double> seconds;  // one a repetition
    qint64 saved = 0;
    qint64 peakBytes = -1;  // the highest of the repetitions; -1: not measured
    QString note;
    QString target;

    double median() const { return Median(seconds); }
};

QString NewProgramFolder(const QTemporaryDir& scratch) {
    static int made = 0;
    const QString folder = scratch.filePath(QStringLiteral("program-%1").arg(++made));
    QString error;
    if (!QDir().mkpath(folder) || !Bench::MakeDatabase(folder, &error)) {
        Fail(QStringLiteral("cannot make %1: %2").arg(folder, error));
    }
    return folder;
}

// One run of postsw-bench-run over `source` into `programFolder`, added to `row`.
void RunInChild(Row& row, const QString& programFolder, const QString& kind,
                const QString& location, qint64 expected, const QString& caFile = QString()) {
    QStringList arguments = {programFolder, QStringLiteral("--source"), kind, location,
                             QString::number(expected)};
    if (!caFile.isEmpty()) {
        arguments << caFile;
    }
    const Bench::ChildRun run =
        Bench::RunChild(arguments, DovecotServer::password().toUtf8() + '\n');
    if (run.peakBytes < 0 || run.output.isEmpty()) {
        Fail(QStringLiteral("the run of %1 failed (%2)").arg(row.what, location));
    }
    row.seconds.push_back(double(run.output.last().toLongLong()) / 1e9);
    row.saved = expected;
    row.peakBytes = std::max(row.peakBytes, run.peakBytes);
}

// The bench's own minimal client: LOGIN, EXAMINE and one UID FETCH of every body, read to its
// tagged end; the time and the bytes are the fetch's alone. It keeps no more of what it reads
// than it needs to find the end.
double FetchEverything(int port, const QString& caFile, qint64* bytes) {
    QSslSocket socket;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(caFile));
    socket.setSslConfiguration(tls);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(port));
    QByteArray pending;
    qint64 counted = 0;
    // Reads until `end` has come; what came after it is left for the next call.
    const auto until = [&](const QByteArray& end) {
        for (;;) {
            const qsizetype at = pending.indexOf(end);
            if (at >= 0) {
                counted += at + end.size();
                pending.remove(0, at + end.size());
                return true;
            }
            const qsizetype keep = std::min(pending.size(), end.size() - 1);
            counted += pending.size() - keep;
            pending = pending.right(keep);
            if (!socket.waitForReadyRead(60000)) {
                return false;
            }
            pending += socket.readAll();
        }
    };
    if (!socket.waitForEncrypted(60000) || !until("\r\n")) {
        Fail(QStringLiteral("the limit's client got no greeting: ") + socket.errorString());
    }
    QByteArray quoted = DovecotServer::password().toUtf8();
    quoted.replace("\\", "\\\\").replace("\"", "\\\"");
    socket.write("a LOGIN " + DovecotServer::user().toUtf8() + " \"" + quoted +
                 "\"\r\nb EXAMINE INBOX\r\n");
    if (!until("\r\nb OK") || !until("\r\n")) {
        Fail(QStringLiteral("the limit's client could not open INBOX"));
    }
    counted = 0;
    const auto start = std::chrono::steady_clock::now();
    socket.write("c UID FETCH 1:* BODY.PEEK[]\r\n");
    if (!until("\r\nc OK")) {
        Fail(QStringLiteral("the limit's fetch did not end"));
    }
    *bytes = counted;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

QStringList SessionLines(const DovecotServer& server) {
    QFile log(QFileInfo(server.caFile()).dir().filePath(QStringLiteral("dovecot.log")));
    log.open(QIODevice::ReadOnly);
    return QString::fromUtf8(log.readAll()).split(u'\n').filter(QStringLiteral("Logged out"));
}

// The message bodies the server sent in the sessions that ended after the first `before`, as
// each session's last line in its log counts them. The server writes that line once the client
// has gone, so this waits a moment for it.
qint64 BodyBytesSince(const DovecotServer& server, qsizetype before) {
    QStringList sessions = SessionLines(server);
    for (int wait = 0; wait < 100 && sessions.size() <= before; ++wait) {
        QThread::msleep(20);
        sessions = SessionLines(server);
    }
    qint64 bytes = 0;
    for (qsizetype i = before; i < sessions.size(); ++i) {
        const qsizetype at = sessions[i].indexOf(QStringLiteral("body_bytes="));
        bytes += at < 0 ? 0 : sessions[i].mid(at + 11).section(u' ', 0, 0).toLongLong();
    }
    return bytes;
}

QString Verdict(bool met, const QString& target) {
    return target + (met ? QStringLiteral(": met") : QStringLiteral(": MISSED"));
}

// The mailboxes of one size: a folder of notice files, a Maildir and an mbox of the same notices
// as messages, and the servers that hold them too.
struct Mailboxes {
    QString folder, maildir, mbox;
    std::vector<std::pair<QString, std::unique_ptr<DovecotServer>>> servers;  // by their storage
};

Mailboxes MakeMailboxes(const QTemporaryDir& scratch, int messages) {
    Mailboxes made;
    const QString name = QString::number(messages);
    made.folder = scratch.filePath(QStringLiteral("notices-") + name);
    made.maildir = scratch.filePath(QStringLiteral("Maildir-") + name);
    made.mbox = scratch.filePath(QStringLiteral("mbox-") + name);
    QString error;
    if (!QDir().mkpath(made.folder) || !QDir().mkpath(made.maildir + QStringLiteral("/new")) ||
        !QDir().mkpath(made.maildir + QStringLiteral("/cur")) ||
        !Bench::WriteNoticeFolder(made.folder, messages, &error)) {
        Fail(QStringLiteral("cannot make the mailboxes: ") + error);
    }
    QFile mbox(made.mbox);
    if (!mbox.open(QIODevice::WriteOnly)) {
        Fail(QStringLiteral("cannot write %1").arg(made.mbox));
    }
    for (int i = 0; i < messages; ++i) {
        // A notice file is a mail message as it stands.
        const QByteArray message = Bench::NoticeBytes(i);
        QFile file(made.maildir + QStringLiteral("/new/%1.M%2.bench").arg(1700000000 + i).arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(message) < 0 ||
            mbox.write("From swreg@service.example Mon Jun  3 10:15:00 1996\n" + message + "\n") <
                0) {
            Fail(QStringLiteral("cannot write the messages"));
        }
    }
    // A Maildir server spends a rename on each keyword set, which only its own rows need; at
    // 100,000 the mdbox alone shows the client.
    QList<std::pair<QString, DovecotServer::Storage>> storages = {
        {QStringLiteral("mdbox"), DovecotServer::Storage::Mdbox}};
    if (messages <= kMessages) {
        storages.prepend({QStringLiteral("Maildir"), DovecotServer::Storage::Maildir});
    }
    for (const auto& [storageName, storage] : storages) {
        auto server = std::make_unique<DovecotServer>();
        DovecotServer::Options options;
        options.storage = storage;
        if (!server->start(&error, options) ||
            !server->fill(messages, Bench::NoticeBytes, &error)) {
            Fail(error);
        }
        // The server reads a mailbox it has not seen once, before any timing.
        Mail::ImapChoices look;
        look.address = *Mail::ImapAddress::Parse(server->uri(QStringLiteral("INBOX")), &error);
        look.secret.text = DovecotServer::password();
        look.caFile = server->caFile();
        look.readOnly = true;
        if (Mail::ImapSource(look).size() != messages) {
            Fail(QStringLiteral("the %1 server does not hold the %2 messages")
                     .arg(storageName)
                     .arg(messages));
        }
        made.servers.emplace_back(storageName, std::move(server));
    }
    return made;
}

QList<Row> MeasureSize(const QTemporaryDir& scratch, int messages) {
    const Mailboxes mailboxes = MakeMailboxes(scratch, messages);
    const int repetitions = RepetitionsFor(messages);
    QList<Row> rows;
    Row folder{QStringLiteral("folder of notice files")};
    Row maildir{QStringLiteral("Maildir")};
    Row mbox{QStringLiteral("mbox")};
    for (int rep = 0; rep < repetitions; ++rep) {
        RunInChild(folder, NewProgramFolder(scratch), QStringLiteral("folder"), mailboxes.folder,
                   messages);
        RunInChild(maildir, NewProgramFolder(scratch), QStringLiteral("maildir"), mailboxes.maildir,
                   messages);
        RunInChild(mbox, NewProgramFolder(scratch), QStringLiteral("mbox"), mailboxes.mbox,
                   messages);
    }
    const double folderSeconds = folder.median();
    rows << folder;
    for (Row* local : {&maildir, &mbox}) {
        local->target =
            Verdict(local->median() <= 1.5 * folderSeconds,
                    QStringLiteral("<= 1.5 x folder = %1 s").arg(1.5 * folderSeconds, 0, 'f', 3));
        rows << *local;
    }

    for (const auto& [storage, server] : mailboxes.servers) {
        for (const bool relayed : {false, true}) {
            const TestSupport::TcpRelay relay(server->imapsPort(),
                                              {.delay = std::chrono::milliseconds(1)});
            const int port = relayed ? relay.port() : server->imapsPort();
            const QString uri = QStringLiteral("imaps://%1@127.0.0.1:%2/INBOX")
                                    .arg(DovecotServer::user())
                                    .arg(port);
            const QString suffix = QStringLiteral(", %1 server").arg(storage) +
                                   (relayed ? QStringLiteral(", 1 ms relay") : QString());
            Row limit{QStringLiteral("limit: one UID FETCH 1:*") + suffix};
            Row first{QStringLiteral("IMAP run 1") + suffix};
            Row second{QStringLiteral("IMAP run 2") + suffix};
            qint64 limitBytes = 0;
            qint64 firstBytes = 0;
            qint64 secondBytes = 0;
            for (int rep = 0; rep < repetitions; ++rep) {
                limit.seconds.push_back(FetchEverything(port, server->caFile(), &limitBytes));
                const QString program = NewProgramFolder(scratch);
                qsizetype sessions = SessionLines(*server).size();
                RunInChild(first, program, QStringLiteral("imap"), uri, messages, server->caFile());
                firstBytes = BodyBytesSince(*server, sessions);
                sessions = SessionLines(*server).size();
                RunInChild(second, program, QStringLiteral("imap"), uri, 0, server->caFile());
                secondBytes = std::max(secondBytes, BodyBytesSince(*server, sessions));
                // The next repetition starts from a mailbox no run has marked.
                QString error;
                if (!server->removeFlags(QStringLiteral("INBOX"),
                                         QStringLiteral("$PostSWPosted $PostSWNoNotice "
                                                        "$PostSWFailed"),
                                         &error)) {
                    Fail(error);
                }
            }
            limit.saved = messages;
            limit.note = QStringLiteral("%1 MB received").arg(double(limitBytes) / 1e6, 0, 'f', 1);
            first.note = QStringLiteral("body bytes sent: %1").arg(firstBytes);
            second.note = QStringLiteral("body bytes sent: %1").arg(secondBytes);
            const double firstTarget = 2 * limit.median() + folderSeconds;
            first.target =
                Verdict(first.median() <= firstTarget,
                        QStringLiteral("<= 2 x limit + folder = %1 s").arg(firstTarget, 0, 'f', 3));
            second.target = Verdict(second.median() < 0.5 && secondBytes == 0,
                                    QStringLiteral("< 0.5 s, no body"));
            rows << limit << first << second;
        }
    }
    return rows;
}

QString Megabytes(qint64 bytes) {
    return bytes < 0 ? QStringLiteral("-") : QString::number(double(bytes) / kMiB, 'f', 1);
}

QString SizeTable(int messages, const QList<Row>& rows) {
    QString table = QStringLiteral(
                        "| %1 messages | seconds | saved | peak MiB | target | |\n"
                        "|---|---:|---:|---:|---|---|\n")
                        .arg(messages);
    for (const Row& row : rows) {
        table += QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |\n")
                     .arg(row.what)
                     .arg(row.median(), 0, 'f', 3)
                     .arg(row.saved)
                     .arg(Megabytes(row.peakBytes), row.target, row.note);
    }
    const int runs = RepetitionsFor(messages);
    return table +
           (runs == 1 ? QStringLiteral("\nOne run each")
                      : QStringLiteral("\nThe median of %1 runs").arg(runs)) +
           QStringLiteral(
               ", each a process of its own; the peak is the highest of the row's runs.\n");
}

// What the machine was doing: a busy machine moves every time together.
QString MachineLine(const QString& when) {
    QFile load(QStringLiteral("/proc/loadavg"));
    const QByteArray average =
        load.open(QIODevice::ReadOnly) ? load.readAll().split(' ').mid(0, 3).join(' ') : "?";
    return QStringLiteral("%1 %2 UTC, %3 cores, load average %4\n")
        .arg(when, QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm")))
        .arg(QThread::idealThreadCount())
        .arg(QString::fromLatin1(average));
}

// The peaks of the rows measured at both sizes, side by side.
QString PeakTable(const QList<Row>& few, const QList<Row>& many) {
    QString table = QStringLiteral("| peak resident set, MiB | %1 | %2 |\n|---|---:|---:|\n")
                        .arg(kMessages)
                        .arg(kManyMessages);
    for (const Row& row : many) {
        const auto same = std::find_if(few.begin(), few.end(),
                                       [&](const Row& other) { return other.what == row.what; });
        if (row.peakBytes >= 0 && same != few.end()) {
            table += QStringLiteral("| %1 | %2 | %3 |\n")
                         .arg(row.what, Megabytes(same->peakBytes), Megabytes(row.peakBytes));
        }
    }
    return table;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString benchFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/bench");
    QDir().mkpath(benchFolder);
    QString report = MachineLine(QStringLiteral("Started")) + QStringLiteral("\n");
    std::printf("%s", qPrintable(report));
    try {
        const QList<Row> few = [&] {
            const QTemporaryDir scratch(benchFolder + QStringLiteral("/mail-XXXXXX"));
            return MeasureSize(scratch, kMessages);
        }();
        report += SizeTable(kMessages, few);
        std::printf("%s", qPrintable(SizeTable(kMessages, few)));
        std::fflush(stdout);
        const QList<Row> many = [&] {
            const QTemporaryDir scratch(benchFolder + QStringLiteral("/mail-XXXXXX"));
            return MeasureSize(scratch, kManyMessages);
        }();
        const QString rest = QStringLiteral("\n") + SizeTable(kManyMessages, many) +
                             QStringLiteral("\n") + PeakTable(few, many);
        const QString ended = QStringLiteral("\n") + MachineLine(QStringLiteral("Ended"));
        report += rest + ended;
        std::printf("%s", qPrintable(rest + ended));
    } catch (const BenchFailure& failure) {
        std::fprintf(stderr, "postsw-bench-mail: %s\n", qPrintable(failure.why));
        return 1;
    }
    QFile results(benchFolder + QStringLiteral("/mail-results.md"));
    if (results.open(QIODevice::WriteOnly)) {
        results.write(report.toUtf8());
    }
    return 0;
}
