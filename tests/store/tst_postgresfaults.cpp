// What a run meets on a server that a database file never shows it: other runs at the same time
// from other machines, a server that is down or goes away part way, passwords in the location,
// the server's own notices, and copies between a file and a server. One server serves every
// case; each case has databases of its own on it.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "posting/postingrun.h"
#include "store/storefactory.h"
#include "support/cliprogram.h"
#include "support/pgbouncer.h"
#include "support/pgtestserver.h"
#include "support/programfolder.h"
#include "support/recordinglog.h"
#include "support/storerows.h"
#include "support/unreadablerow.h"

using namespace Posting;
using namespace Customer;
using namespace TestSupport;

namespace {

const QString kSummary = QStringLiteral("Processed %1 new customers : %2 total customers\n");

// A password that needs percent-encoding in a URI, so that neither its plain nor its encoded
// form can hide in a message.
const QString kPassword = QStringLiteral("Zq8-s3cr@t:/%pw&x");
const QString kRole = QStringLiteral("poster");

// The notice file names on the lines of a run's output that are framed by `before` and `after`.
QStringList NamesOnLines(const QString& out, QLatin1String before, QLatin1String after) {
    QStringList names;
    for (const QString& line : out.split(u'\n')) {
        if (line.startsWith(before) && line.endsWith(after)) {
            names << QFileInfo(line.mid(before.size()).chopped(after.size())).fileName();
        }
    }
    return names;
}

QStringList ParsedNames(const QString& out) {
    return NamesOnLines(out, QLatin1String("Parsed "), QLatin1String(" ! ! !"));
}

QStringList FailedNames(const QString& out) {
    return NamesOnLines(out, QLatin1String("< < < ERROR PARSING "), QLatin1String(" > > >"));
}

// The registration ID of a notice that this test wrote: the number that ends its file's name.
int NoticeId(const QString& path) {
    static const QRegularExpression trailingNumber(QStringLiteral("(\\d+)$"));
    return trailingNumber.match(QFileInfo(path).baseName()).captured(1).toInt();
}

// The notices 0 to `count` - 1 (a multiple of a batch) as WriteNotices writes them, but each
// batch of a run listed the other way round: a run over them inserts the same keys at the same
// time as a run over WriteNotices, in the opposite order.
void WriteNoticesBackwardsInEachBatch(const QString& folder, int count) {
    const int batch = 500;
    for (int id = 0; id < count; ++id) {
        const int listed = id / batch * batch + (batch - 1 - id % batch);
        WriteFile(folder, QStringLiteral("r%1-%2.plx").arg(listed, 5, 10, QLatin1Char('0')).arg(id),
                  Notice().withId(QByteArray::number(id)).bytes());
    }
}

QSet<int> NoticeIds(const QStringList& paths) {
    QSet<int> ids;
    for (const QString& path : paths) {
        ids.insert(NoticeId(path));
    }
    return ids;
}

QSet<int> NoticeIds(const QList<RunLogEntry>& entries, RunLogEntry::Outcome outcome) {
    QSet<int> ids;
    for (const RunLogEntry& entry : entries) {
        if (entry.outcome == outcome) {
            ids.insert(NoticeId(entry.name));
        }
    }
    return ids;
}

std::vector<CustomerRow> ReadAll(const QString& location) {
    return ReadAllRows(*Store::OpenCustomerStore(location));
}

// Plays the server's part in a run from inside it: the server goes away once the run has
// logged `stopAfter` lines, and comes back when `comeBack` says so, given the entry just logged.
class ServerOutage final : public RunLogSink {
public:
    using ComesBack = std::function<bool(const RunLogEntry&)>;

    ServerOutage(PgTestServer& server, qsizetype stopAfter, ComesBack comeBack)
        : server_(server), stopAfter_(stopAfter), comeBack_(std::move(comeBack)) {}

    void append(const RunLogEntry& entry) override {
        log.append(entry);
        if (log.entries.size() == stopAfter_) {
            server_.stop(true);
            down_ = true;
        }
        if (down_ && comeBack_(entry)) {
            QString error;
            if (!server_.restart(&error)) {
                qWarning("%s", qPrintable(error));
            }
            down_ = false;
        }
    }

    bool down() const { return down_; }

    RecordingLog log;

private:
    PgTestServer& server_;
    qsizetype stopAfter_;
    ComesBack comeBack_;
    bool down_ = false;
};

// Runs `sql` in the psql `session` and waits until it has run; false, with psql's messages,
// when it fails.
bool Run(QProcess& session, const QString& sql, QString* error) {
    session.write((sql + QStringLiteral("\n\\echo done\n")).toUtf8());
    QByteArray answer;
    while (!answer.contains("done")) {
        if (!session.waitForReadyRead(30000)) {
            *error = QStringLiteral("the session did not answer: %1")
                         .arg(QString::fromUtf8(session.readAllStandardError()));
            return false;
        }
        answer += session.readAllStandardOutput();
    }
    return true;
}

// Holds every insert into "Customer" of one database at its start, whatever its rows, until
// open() lets them all go at once: a trigger makes each insert take a shared lock that the
// gate's own session holds exclusively.
class InsertGate {
public:
    [[nodiscard]] bool close(PgTestServer& server, const QString& database, QString* error) {
        server_ = &server;
        database_ = database;
        const QString trigger =
            QStringLiteral(
                "CREATE FUNCTION gate() RETURNS trigger LANGUAGE plpgsql AS "
                "$$BEGIN PERFORM pg_advisory_xact_lock_shared(%1); RETURN NULL; END$$;\n"
                "CREATE TRIGGER gate BEFORE INSERT ON \"Customer\" FOR EACH STATEMENT "
                "EXECUTE FUNCTION gate();")
                .arg(kLock);
        if (!server.execute(database, trigger, error) ||
            !server.startSession(session_, database, error)) {
            return false;
        }
        return Run(session_, QStringLiteral("SELECT pg_advisory_lock(%1);").arg(kLock), error);
    }

    /// The inserts that wait at the gate now.
    int waiting() const {
        return server_
            ->query(database_, QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = "
                                              "'advisory' AND objid = %1 AND NOT granted")
                                   .arg(kLock))
            .toInt();
    }

    /// Ends the gate's session, and with it the lock.
    void open() {
        session_.closeWriteChannel();
        session_.waitForFinished(30000);
    }

    ~InsertGate() { open(); }

private:
    static constexpr int kLock = 7;
    PgTestServer* server_ = nullptr;
    QString database_;
    QProcess session_;
};

}  // namespace

class TestPostgresFaults : public QObject {
    Q_OBJECT

    std::unique_ptr<PgTestServer> server_;
    int databases_ = 0;

    QString newDatabase(const QString& owner = QString()) {
        const QString name = QStringLiteral("faults%1").arg(++databases_);
        QString error;
        const bool made = owner.isEmpty() ? server_->createDatabase(name, &error)
                                          : server_->createDatabase(name, owner, &error);
        if (!made) {
            qWarning("%s", qPrintable(error));
        }
        return name;
    }

    QString customerDatabase() {
        const QString uri = server_->socketUri(newDatabase());
        QString error;
        if (!Store::CreateCustomerDatabase(uri, &error)) {
            qWarning("makedb failed: %s", qPrintable(error));
        }
        return uri;
    }

    qint64 rows(const QString& database) {
        return server_->query(database, QStringLiteral("SELECT count(*) FROM \"Customer\""))
            .toLongLong();
    }

    QSet<int> registrationIds(const QString& database) {
        QSet<int> ids;
        const QString listed = server_->query(
            database, QStringLiteral("SELECT trim(\"Registration_ID\") FROM \"Customer\""));
        for (const QString& id : listed.split(u'\n', Qt::SkipEmptyParts)) {
            ids.insert(id.toInt());
        }
        return ids;
    }

    static QString databaseOf(const QString& uri) { return QUrl(uri).path().mid(1); }

private slots:
    void initTestCase() {
        server_ = std::make_unique<PgTestServer>();
        QString error;
        QVERIFY2(server_->start(&error), qPrintable(error));
        QVERIFY2(server_->createRole(kRole, kPassword, &error), qPrintable(error));
    }

    // Two machines post at once: every notice is stored once and claimed by one run alone,
    // whether they post the same folder, folders that share some notices, or the same notices
    // in opposite orders, where writers that insert in their listing order deadlock. Both runs are
    // held at their first insert until both are there, so that they meet on the same keys at the
    // same moment instead of one running a batch ahead of the other.
    void twoRunsAtOnceStoreEveryNoticeOnce_data() {
        QTest::addColumn<int>("firstCount");
        QTest::addColumn<int>("secondFrom");
        QTest::addColumn<bool>("secondBackwards");
        QTest::newRow("the same folder") << 2000 << 0 << false;
        QTest::newRow("overlapping folders") << 1500 << 500 << false;
        QTest::newRow("opposite orders") << 2000 << 0 << true;
    }
    void twoRunsAtOnceStoreEveryNoticeOnce() {
        QFETCH(int, firstCount);
        QFETCH(int, secondFrom);
        QFETCH(bool, secondBackwards);
        const QString uri = customerDatabase();
        const QString database = databaseOf(uri);
        const CliProgram machines[2];
        QVERIFY(machines[0].isReady() && machines[1].isReady());
        const ProgramFolder folders[2];
        WriteNotices(folders[0].path(), firstCount);
        if (secondBackwards) {
            WriteNoticesBackwardsInEachBatch(folders[1].path(), 2000);
        } else {
            WriteNotices(folders[1].path(), 2000 - secondFrom, secondFrom);
        }
        InsertGate gate;
        QString error;
        QVERIFY2(gate.close(*server_, database, &error), qPrintable(error));
        QProcess runs[2];
        for (int i = 0; i < 2; ++i) {
            QVERIFY(machines[i].start(runs[i], {"--database", uri, "post", folders[i].path()}));
        }
        QTRY_COMPARE_WITH_TIMEOUT(gate.waiting(), 2, 30000);
        gate.open();

        QSet<int> parsed;
        qint64 lastTotal = 0;
        for (QProcess& run : runs) {
            QVERIFY(run.waitForFinished(60000));
            const QString out = QString::fromUtf8(run.readAllStandardOutput());
            QCOMPARE(run.exitCode(), 0);
            const QStringList names = ParsedNames(out);
            for (const QString& name : names) {
                QVERIFY2(!parsed.contains(NoticeId(name)), qPrintable(name));
                parsed.insert(NoticeId(name));
            }
            const QRegularExpressionMatch summary =
                QRegularExpression(QStringLiteral("Processed (\\d+) new customers : (\\d+) total "
                                                  "customers\n$"))
                    .match(out);
            QVERIFY2(summary.hasMatch(), qPrintable(out.right(80)));
            QCOMPARE(summary.captured(1).toInt(), names.size());
            lastTotal = std::max(lastTotal, summary.captured(2).toLongLong());
        }
        QCOMPARE(parsed.size(), 2000);
        QCOMPARE(rows(database), 2000);
        // Whichever run counted last counted after every commit of both.
        QCOMPARE(lastTotal, 2000);
    }

    // Behind a pooler in transaction mode, the server connections go from client to client
    // between transactions, so nothing that the program sets up on one may outlive its
    // transaction: runs in a row, an export between them, and runs at once post every notice.
    void behindAPoolerInTransactionMode() {
        const QString database = databaseOf(customerDatabase());
        PgBouncer pooler(*server_);
        QString error;
        QVERIFY2(pooler.start(QStringLiteral("transaction"), &error), qPrintable(error));
        const QString uri = pooler.uri(database);
        const CliProgram cli;
        QVERIFY(cli.isReady());
        const int perRun = 700;  // two batches
        ProgramFolder folders[8];
        for (int i = 0; i < 8; ++i) {
            WriteNotices(folders[i].path(), perRun, i * perRun);
        }
        for (int i = 0; i < 2; ++i) {
            const CliResult posted = cli.run({"--database", uri, "post", folders[i].path()});
            QCOMPARE(posted.exitCode, 0);
            QCOMPARE(ParsedNames(posted.out).size(), perRun);
            const CliResult exported = cli.run({"--database", uri, "export"});
            QCOMPARE(exported.exitCode, 0);
            QCOMPARE(exported.out.count(u'\n'), 1 + (i + 1) * perRun);
        }
        QProcess runs[6];
        for (int i = 0; i < 6; ++i) {
            QVERIFY(cli.start(runs[i], {"--database", uri, "post", folders[2 + i].path()}));
        }
        for (QProcess& run : runs) {
            QVERIFY(run.waitForFinished(60000));
            QCOMPARE(run.exitCode(), 0);
            QCOMPARE(ParsedNames(QString::fromUtf8(run.readAllStandardOutput())).size(), perRun);
        }
        QCOMPARE(rows(database), 8 * perRun);
    }

    // A batch that meets a lock it may not wait for (the server's lock_timeout) is tried again
    // after growing waits, so a lock held for several timeouts costs no notice. The lock is let
    // go well before the waits run out, and well after tries without them would have.
    void aHeldLockIsWaitedOut() {
        const QString uri = customerDatabase();
        const QString database = databaseOf(uri);
        QString error;
        QVERIFY2(server_->execute(
                     database,
                     QStringLiteral("ALTER DATABASE %1 SET lock_timeout = '40ms'").arg(database),
                     &error),
                 qPrintable(error));
        QProcess holder;
        QVERIFY2(server_->startSession(holder, database, &error), qPrintable(error));
        QVERIFY2(Run(holder, "BEGIN; LOCK TABLE \"Customer\" IN ACCESS EXCLUSIVE MODE;", &error),
                 qPrintable(error));
        ProgramFolder notices;
        WriteNotices(notices.path(), 700);
        const CliProgram cli;
        QVERIFY(cli.isReady());
        QProcess run;
        QVERIFY(cli.start(run, {"--database", uri, "post", notices.path()}));
        const QString waiting = QStringLiteral(
            "SELECT count(*) FROM pg_locks WHERE NOT granted AND relation = "
            "'\"Customer\"'::regclass AND database = (SELECT oid FROM pg_database WHERE "
            "datname = current_database())");
        QElapsedTimer clock;
        clock.start();
        while (server_->query(database, waiting) == QLatin1String("0")) {
            QVERIFY2(clock.elapsed() < 30000 && run.state() != QProcess::NotRunning,
                     "the run never waited for the lock");
        }
        QTest::qWait(250);
        holder.write("COMMIT;\n");
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(30000));

        QVERIFY(run.state() == QProcess::NotRunning || run.waitForFinished(60000));
        const QString out = QString::fromUtf8(run.readAllStandardOutput());
        QVERIFY2(run.exitCode() == 0, qPrintable(QString::fromUtf8(run.readAllStandardError())));
        QCOMPARE(ParsedNames(out).size(), 700);
        QCOMPARE(rows(database), 700);
    }

    // One row that the server refuses for its own sake (a character that the database's
    // encoding lacks, a name longer than a hand-made column takes) fails its own notice alone:
    // every other notice of its batch is saved as if it were alone, the next run posts nothing
    // new, and a copy passes over that row alone.
    void aRefusedRowSpoilsOnlyItsOwnNotice_data() {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a LATIN1 database")
            << "LATIN1" << QString() << QByteArray("  Ann \xe2\x82\xac")
            << "has no equivalent in encoding \"LATIN1\" (SQLSTATE 22P05)";
        QTest::newRow("a varchar(40) column")
            << "UTF8"
            << "ALTER TABLE \"Customer\" ALTER COLUMN \"Name\" TYPE varchar(40)"
            << QByteArray("  ") + QByteArray(41, 'x')
            << "value too long for type character varying(40) (SQLSTATE 22001)";
    }
    void aRefusedRowSpoilsOnlyItsOwnNotice() {
        QFETCH(QString, encoding);
        QFETCH(QString, change);
        QFETCH(QByteArray, name);
        QFETCH(QString, reason);
        const int count = 1200;
        const int bad = 600;
        ProgramFolder notices;
        WriteNotices(notices.path(), count);
        Notice refused = Notice().withId(QByteArray::number(bad));
        refused.name = name;
        const QString badFile =
            QFileInfo(WriteFile(notices.path(), QStringLiteral("n00600.plx"), refused.bytes()))
                .fileName();
        QSet<int> good;
        for (int id = 0; id < count; ++id) {
            good.insert(id);
        }
        good.remove(bad);
        const auto makeDatabase = [&] {
            const QString database = QStringLiteral("faults%1").arg(++databases_);
            QString error;
            const bool made =
                server_->execute(QStringLiteral("postgres"),
                                 QStringLiteral("CREATE DATABASE %1 ENCODING '%2' LC_COLLATE 'C' "
                                                "LC_CTYPE 'C' TEMPLATE template0")
                                     .arg(database, encoding),
                                 &error) &&
                Store::CreateCustomerDatabase(server_->socketUri(database), &error) &&
                (change.isEmpty() || server_->execute(database, change, &error));
            if (!made) {
                qWarning("%s", qPrintable(error));
            }
            return database;
        };
        const QString database = makeDatabase();
        const QString uri = server_->socketUri(database);
        const CliProgram cli;
        QVERIFY(cli.isReady());

        const CliResult first = cli.run({"--database", uri, "post", notices.path()});
        QCOMPARE(first.exitCode, 1);
        QCOMPARE(FailedNames(first.out), QStringList{badFile.toUpper()});
        QCOMPARE(NoticeIds(ParsedNames(first.out)), good);
        QVERIFY2(first.err.contains(badFile + QStringLiteral(": row refused: ")) &&
                     first.err.contains(reason),
                 qPrintable(first.err.left(2000)));
        QCOMPARE(registrationIds(database), good);
        const CliResult second = cli.run({"--database", uri, "post", notices.path()});
        QCOMPARE(second.exitCode, 1);
        QCOMPARE(FailedNames(second.out), QStringList{badFile.toUpper()});
        QVERIFY(second.out.endsWith(kSummary.arg(0).arg(count - 1)));

        QVERIFY(cli.folder().makeDatabase());
        QCOMPARE(cli.run({"post", notices.path()}).exitCode, 0);
        const CliResult copied =
            cli.run({"copy", cli.folder().databasePath(), server_->socketUri(makeDatabase())});
        QCOMPARE(copied.exitCode, 1);
        QCOMPARE(copied.out,
                 QStringLiteral("Copied %1 new customers : %1 total customers\n").arg(count - 1));
        QVERIFY2(copied.err.contains(QStringLiteral("1 customers were not copied")) &&
                     copied.err.contains(reason),
                 qPrintable(copied.err));
    }

    // A hand-made table "Customer" opens only when it keeps what is posted as it is: a column
    // that would round an amount, or a unique index that would take a new customer for one
    // posted before, is refused with a reason that names it, and every notice fails with it.
    void aTableOfTheWrongShapeIsRefused_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");
        QTest::newRow("amounts rounded to cents")
            << "ALTER TABLE \"Customer\" ALTER COLUMN \"Fee\" TYPE numeric(10,2)"
            << "the column \"Fee\" of table \"Customer\" is numeric(10,2)";
        QTest::newRow("a unique index on the name")
            << "CREATE UNIQUE INDEX one_name ON \"Customer\" (\"Name\")"
            << "the unique index \"one_name\" of table \"Customer\"";
        QTest::newRow("a unique index on part of the key")
            << "CREATE UNIQUE INDEX one_id ON \"Customer\" (lower(\"Registration_ID\"))"
            << "the unique index \"one_id\"";
        QTest::newRow("varchar, free decimals, a wider key and Posted as the primary key")
            << "ALTER TABLE \"Customer\" ALTER COLUMN \"Name\" TYPE varchar(200), "
               "ALTER COLUMN \"Fee\" TYPE numeric, ADD PRIMARY KEY (\"Posted\"), "
               "ADD UNIQUE (\"Program\", \"Registration_ID\", \"Compuserve_ID\", \"Name\")"
            << QString();
    }
    void aTableOfTheWrongShapeIsRefused() {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        const QString uri = customerDatabase();
        QString error;
        QVERIFY2(server_->execute(databaseOf(uri), change, &error), qPrintable(error));
        ProgramFolder notices;
        Notice sameName = Notice().withId("2");
        sameName.fee = "  0.0755";
        WriteFile(notices.path(), QStringLiteral("a.plx"), Notice().withId("1").bytes());
        WriteFile(notices.path(), QStringLiteral("b.plx"), sameName.bytes());
        const CliProgram cli;
        QVERIFY(cli.isReady());
        const CliResult posted = cli.run({"--database", uri, "post", notices.path()});
        if (reason.isEmpty()) {
            QCOMPARE(posted.exitCode, 0);
            QVERIFY(posted.out.endsWith(kSummary.arg(2).arg(2)));
            QCOMPARE(server_->query(databaseOf(uri),
                                    QStringLiteral("SELECT \"Fee\" FROM \"Customer\" WHERE "
                                                   "\"Registration_ID\" = '  2'")),
                     QStringLiteral("0.0755"));
            return;
        }
        QCOMPARE(posted.exitCode, 1);
        QCOMPARE(FailedNames(posted.out), (QStringList{"A.PLX", "B.PLX"}));
        QVERIFY2(posted.err.startsWith(QStringLiteral("postsw-cli: no customer database is open: "
                                                      "not a customer database: ") +
                                       reason),
                 qPrintable(posted.err));
        QCOMPARE(rows(databaseOf(uri)), 0);
    }

    // The count after the run fails for the posting role (its statement timeout over a table
    // that is slow to read, or a row security policy that refuses to read a row): the summary
    // still shows 0 for it, but says why on stderr, exits 1, and the JSON total is null; a copy
    // into the table says so too.
    void aTotalThatCannotBeReadIsNoSuccess_data() {
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("roleSetting");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a statement timeout")
            << "pg_sleep(1) IS NOT NULL"
            << "statement_timeout = '200ms'"
            << "database busy: canceling statement due to statement timeout (SQLSTATE 57014)";
        QTest::newRow("a row security policy")
            << "refuse_reading()" << QString()
            << "database error: this role may not read every customer (SQLSTATE 42501)";
    }
    void aTotalThatCannotBeReadIsNoSuccess() {
        QFETCH(QString, reading);
        QFETCH(QString, roleSetting);
        QFETCH(QString, reason);
        const QString database = databaseOf(customerDatabase());
        QString error;
        QVERIFY2(LetPostButReadByCondition(*server_, database, kRole, reading, &error),
                 qPrintable(error));
        QVERIFY2(server_->execute(database,
                                  QStringLiteral("INSERT INTO \"Customer\" (\"Registration_ID\") "
                                                 "VALUES ('%1');")
                                          .arg(kUnreadableId) +
                                      (roleSetting.isEmpty()
                                           ? QString()
                                           : QStringLiteral("ALTER ROLE %1 IN DATABASE %2 SET %3;")
                                                 .arg(kRole, database, roleSetting)),
                                  &error),
                 qPrintable(error));
        const QString uri = server_->tcpUri(database, kRole, kPassword);
        const CliProgram cli;
        QVERIFY(cli.isReady());
        ProgramFolder notices[2];
        WriteNotices(notices[0].path(), 1, 1);
        WriteNotices(notices[1].path(), 1, 2);
        const QString countLine = QStringLiteral(
                                      "postsw-cli: the total customers could not be "
                                      "counted: ") +
                                  reason + u'\n';

        const CliResult text = cli.run({"--database", uri, "post", notices[0].path()});
        QCOMPARE(text.exitCode, 1);
        QVERIFY2(text.out.endsWith(kSummary.arg(1).arg(0)), qPrintable(text.out));
        QVERIFY2(text.err.contains(countLine), qPrintable(text.err));
        QCOMPARE(text.err.count(QStringLiteral("counted")), 1);
        const CliResult json = cli.run({"--database", uri, "post", "--json", notices[1].path()});
        QCOMPARE(json.exitCode, 1);
        QVERIFY2(json.out.endsWith(QStringLiteral("\"new\":1,\"total\":null}}\n")),
                 qPrintable(json.out));
        QVERIFY2(json.err.contains(countLine), qPrintable(json.err));
        // A copy into the table tells it the same way.
        ProgramFolder third;
        WriteNotices(third.path(), 1, 3);
        QVERIFY(cli.folder().makeDatabase());
        QCOMPARE(cli.run({"post", third.path()}).exitCode, 0);
        const CliResult copied = cli.run({"copy", cli.folder().databasePath(), uri});
        QCOMPARE(copied.exitCode, 1);
        QCOMPARE(copied.out, QStringLiteral("Copied 1 new customers : 0 total customers\n"));
        QVERIFY2(copied.err.contains(countLine), qPrintable(copied.err));
        QCOMPARE(rows(database), 4);
    }

    void serverDownAtStartFailsEveryNotice() {
        const QString uri = customerDatabase();
        ProgramFolder notices;
        WriteNotices(notices.path(), 3);
        server_->stop();
        const CliProgram cli;
        QVERIFY(cli.isReady());
        const CliResult result = cli.run({"--database", uri, "post", notices.path()});
        QString error;
        QVERIFY2(server_->restart(&error), qPrintable(error));

        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out.count(QStringLiteral("< < < ERROR PARSING ")), 3);
        QVERIFY(result.out.endsWith(kSummary.arg(0).arg(0)));
        QVERIFY2(result.err.contains(QStringLiteral("cannot connect")), qPrintable(result.err));
        QCOMPARE(rows(databaseOf(uri)), 0);
    }

    // The server stops at once, as in a crash, right after a batch's commit. No statement is
    // on its way then, so no acknowledgement can be lost: the rows on the server are exactly the
    // "Parsed" lines. A batch is only failed when the server is still away at its commit, and
    // the store connects again as soon as it is back, for the summary's count too.
    void serverLostPartWay_data() {
        QTest::addColumn<int>("stopAfter");
        QTest::addColumn<bool>("backAtFirstFailure");
        QTest::addColumn<bool>("backAtOnce");
        QTest::addColumn<int>("failures");
        QTest::newRow("away for the rest of the run") << 500 << false << false << 4500;
        QTest::newRow("back after one failed batch") << 500 << true << false << 500;
        QTest::newRow("back before the next batch") << 500 << false << true << 0;
        QTest::newRow("back before the count") << 5000 << false << true << 0;
    }
    void serverLostPartWay() {
        QFETCH(int, stopAfter);
        QFETCH(bool, backAtFirstFailure);
        QFETCH(bool, backAtOnce);
        QFETCH(int, failures);
        const QString uri = customerDatabase();
        ProgramFolder program;
        ProgramFolder notices;
        WriteNotices(notices.path(), 5000);
        const auto store = Store::OpenCustomerStore(uri);
        ServerOutage outage(*server_, stopAfter, [&](const RunLogEntry& entry) {
            return backAtOnce ||
                   (backAtFirstFailure && entry.outcome == RunLogEntry::Outcome::Failed);
        });
        const RunSummary lost = PostFolder(notices.path(), *store, program.path(), outage);
        if (outage.down()) {
            QString error;
            QVERIFY2(server_->restart(&error), qPrintable(error));
        }

        const QList<RunLogEntry>& entries = outage.log.entries;
        QCOMPARE(entries.size(), 5000);
        QCOMPARE(lost.failures, failures);
        for (const RunLogEntry& entry : entries) {
            if (entry.outcome == RunLogEntry::Outcome::Failed) {
                QVERIFY2(entry.reason.contains(QStringLiteral("connect")),
                         qPrintable(entry.reason));
            }
        }
        // The failures are the batches sent while the server was away, from the stop on.
        QSet<int> failedBatches;
        for (int id = stopAfter; id < stopAfter + failures; ++id) {
            failedBatches.insert(id);
        }
        QCOMPARE(NoticeIds(entries, RunLogEntry::Outcome::Failed), failedBatches);
        const QString database = databaseOf(uri);
        QCOMPARE(registrationIds(database), NoticeIds(entries, RunLogEntry::Outcome::Saved));
        QCOMPARE(lost.newCustomers(), 5000 - failures);
        if (backAtFirstFailure || backAtOnce) {
            QCOMPARE(lost.text(), kSummary.arg(5000 - failures).arg(5000 - failures).trimmed());
        }

        RecordingLog next;
        const RunSummary again = PostFolder(notices.path(), *store, program.path(), next);
        QCOMPARE(again.failures, 0);
        QCOMPARE(NoticeIds(next.entries, RunLogEntry::Outcome::Saved), failedBatches);
        QCOMPARE(again.text(), kSummary.arg(failures).arg(5000).trimmed());
        QCOMPARE(rows(database), 5000);
    }

    // A "Parsed" line promises that its row is kept, also on a server whose default is to
    // acknowledge a commit before it is written, which loses the last commits in a crash.
    void parsedRowsSurviveACrash() {
        const QString uri = customerDatabase();
        const QString database = databaseOf(uri);
        QString error;
        QVERIFY2(server_->execute(
                     database,
                     QStringLiteral("ALTER DATABASE %1 SET synchronous_commit = off").arg(database),
                     &error),
                 qPrintable(error));
        ProgramFolder program;
        ProgramFolder notices;
        WriteNotices(notices.path(), 1000);
        RecordingLog log;
        const RunSummary run =
            PostFolder(notices.path(), *Store::OpenCustomerStore(uri), program.path(), log);
        QCOMPARE(run.newCustomers(), 1000);
        server_->stop(true);
        QVERIFY2(server_->restart(&error), qPrintable(error));
        QCOMPARE(rows(database), 1000);
    }

    // The program itself while the server crashes under it and stays away to the end of the
    // run. A "Parsed" line never claims a row that is not there. A row without one can only be a
    // batch whose acknowledgement was lost with the connection: its notices got failure lines.
    void serverCrashesUnderTheProgram() {
        const QString uri = customerDatabase();
        ProgramFolder notices;
        WriteNotices(notices.path(), 5000);
        CliProgram cli;
        QVERIFY(cli.isReady());
        QProcess run;
        QVERIFY(cli.start(run, {"--database", uri, "post", notices.path()}));
        QTRY_VERIFY_WITH_TIMEOUT(run.bytesAvailable() > 0 || run.state() == QProcess::NotRunning,
                                 60000);
        server_->stop(true);
        QVERIFY(run.waitForFinished(60000));
        QString error;
        QVERIFY2(server_->restart(&error), qPrintable(error));

        const QString out = QString::fromUtf8(run.readAllStandardOutput());
        const QSet<int> parsed = NoticeIds(ParsedNames(out));
        const QSet<int> failed = NoticeIds(FailedNames(out));
        QCOMPARE(run.exitCode(), failed.isEmpty() ? 0 : 1);
        QCOMPARE(parsed.size() + failed.size(), 5000);
        QVERIFY(!parsed.intersects(failed));
        const QString database = databaseOf(uri);
        const QSet<int> stored = registrationIds(database);
        QVERIFY(stored.contains(parsed));
        QVERIFY(failed.contains(QSet<int>(stored).subtract(parsed)));

        const CliResult next = cli.run({"--database", uri, "post", notices.path()});
        QCOMPARE(next.exitCode, 0);
        QVERIFY2(next.out.endsWith(kSummary.arg(5000 - stored.size()).arg(5000)),
                 qPrintable(next.out.right(80)));
        QCOMPARE(rows(database), 5000);
    }

    // Every command with a password in the location, right or wrong, as part of the user
    // information or as a parameter: the password is in none of the output, and where the
    // location is shown its password is masked.
    void passwordIsNeverShown_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("asParameter");
        QTest::addColumn<bool>("rightDatabase");
        QTest::addColumn<bool>("malformed");
        QTest::addColumn<int>("exitCode");
        const QString wrong = QStringLiteral("wr0ng-%@:pw");
        struct Case {
            const char* tag;
            QString password;
            bool asParameter;
            bool rightDatabase;
            // libpq's parser quotes the whole location when a host's bracket is not closed.
            bool malformed;
        };
        const Case cases[] = {
            {"right password", kPassword, false, true, false},
            {"right password as a parameter", kPassword, true, true, false},
            {"wrong password", wrong, false, true, false},
            {"wrong password as a parameter", wrong, true, true, false},
            {"wrong database", kPassword, false, false, false},
            {"malformed location", kPassword, false, true, true},
            {"malformed location, password as a parameter", kPassword, true, true, true},
        };
        for (const Case& c : cases) {
            const bool opens = c.password == kPassword && c.rightDatabase && !c.malformed;
            // makedb refuses the table that is there as it refuses a server it cannot reach.
            for (const auto& [command, exitCode] :
                 {std::pair{"post", opens ? 0 : 1}, {"makedb", 2}, {"copy", opens ? 0 : 2}}) {
                QTest::addRow("%s %s", command, c.tag)
                    << QString::fromLatin1(command) << c.password << c.asParameter
                    << c.rightDatabase << c.malformed << exitCode;
            }
        }
    }
    void passwordIsNeverShown() {
        QFETCH(QString, command);
        QFETCH(QString, password);
        QFETCH(bool, asParameter);
        QFETCH(bool, rightDatabase);
        QFETCH(bool, malformed);
        QFETCH(int, exitCode);
        const QString database = newDatabase(kRole);
        const QString tableAt = server_->tcpUri(database, kRole, kPassword);
        QString error;
        QVERIFY2(Store::CreateCustomerDatabase(tableAt, &error), qPrintable(error));

        const QString target = rightDatabase ? database : QStringLiteral("nosuchdb");
        QString uri = server_->tcpUri(target, kRole, password);
        if (asParameter) {
            uri = QStringLiteral("postgresql://%1@127.0.0.1:%2/%3?password=%4")
                      .arg(kRole, QString::number(server_->port()), target,
                           QString::fromLatin1(QUrl::toPercentEncoding(password)));
        }
        if (malformed) {
            uri.replace(QStringLiteral("@127.0.0.1"), QStringLiteral("@[127.0.0.1"));
        }
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(cli.folder().makeDatabase());
        ProgramFolder notices;
        WriteNotices(notices.path(), 2);
        QStringList args;
        if (command == QLatin1String("post")) {
            args = {"--database", uri, "post", notices.path()};
        } else if (command == QLatin1String("makedb")) {
            args = {"makedb", uri};
        } else {
            args = {"copy", uri, cli.folder().databasePath()};
        }
        const CliResult result = cli.run(args);
        QCOMPARE(result.exitCode, exitCode);
        for (const QString& output : {result.out, result.err}) {
            for (const QString& secret :
                 {password, QString::fromLatin1(QUrl::toPercentEncoding(password))}) {
                QVERIFY2(!output.contains(secret), qPrintable(output));
            }
        }
        if (exitCode != 0) {
            QVERIFY2(result.err.contains(asParameter ? QStringLiteral("password=***")
                                                     : QStringLiteral("poster:***@")),
                     qPrintable(result.err));
        }
        if (command == QLatin1String("post") && exitCode == 0) {
            QCOMPARE(ParsedNames(result.out).size(), 2);
        }
    }

    // The server sends notices and warnings when a session starts with a setting it cannot
    // use, when a table is made and when rows go in; none of them is the program's to print.
    void serverNoticesStayOffStderr() {
        const QString database = newDatabase();
        QString error;
        QVERIFY2(server_->execute(
                     database,
                     QStringLiteral(
                         "CREATE FUNCTION chatty() RETURNS event_trigger LANGUAGE plpgsql AS "
                         "$$BEGIN RAISE NOTICE 'made a table'; END$$;\n"
                         "CREATE EVENT TRIGGER chatty ON ddl_command_end EXECUTE FUNCTION "
                         "chatty();\n"
                         "ALTER DATABASE %1 SET default_text_search_config = 'no_such_config';")
                         .arg(database),
                     &error),
                 qPrintable(error));
        const QString uri = server_->socketUri(database);
        CliProgram cli;
        QVERIFY(cli.isReady());
        const CliResult made = cli.run({"makedb", uri});
        QCOMPARE(made.exitCode, 0);
        QCOMPARE(made.err, QString());
        QVERIFY2(server_->execute(
                     database,
                     QStringLiteral(
                         "CREATE FUNCTION noisy() RETURNS trigger LANGUAGE plpgsql AS "
                         "$$BEGIN RAISE WARNING 'a row for %', NEW.\"Name\"; RETURN NEW; END$$;\n"
                         "CREATE TRIGGER noisy BEFORE INSERT ON \"Customer\" FOR EACH ROW "
                         "EXECUTE FUNCTION noisy();"),
                     &error),
                 qPrintable(error));

        ProgramFolder notices;
        WriteNotices(notices.path(), 2);
        const CliResult posted = cli.run({"--database", uri, "post", notices.path()});
        QCOMPARE(posted.exitCode, 0);
        QCOMPARE(posted.err,
                 QStringLiteral("2 files: 2 saved, 0 duplicate, 0 failed, 0 not a notice\n"));
        QVERIFY(cli.folder().makeDatabase());
        const CliResult copied = cli.run({"copy", uri, cli.folder().databasePath()});
        QCOMPARE(copied.exitCode, 0);
        QCOMPARE(copied.err, QString());
    }

    void tlsWithAVerifiedCertificatePosts() {
        QString error;
        QVERIFY2(server_->enableTls(&error), qPrintable(error));
        const QString database = newDatabase(kRole);
        const QString uri = server_->tcpUri(database, kRole, kPassword) +
                            QStringLiteral("?sslmode=verify-full&sslrootcert=") +
                            server_->tlsCertPath();
        CliProgram cli;
        QVERIFY(cli.isReady());
        QCOMPARE(cli.run({"makedb", uri}).exitCode, 0);
        ProgramFolder notices;
        WriteNotices(notices.path(), 1);
        const CliResult result = cli.run({"--database", uri, "post", notices.path()});
        QCOMPARE(result.exitCode, 0);
        QVERIFY(result.out.endsWith(kSummary.arg(1).arg(1)));
    }

    // A file's customers go onto the server and come back into a new file field for field;
    // copying again adds nothing.
    void copyToTheServerAndBack() {
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(cli.folder().makeDatabase());
        const QString file = cli.folder().databasePath();
        ProgramFolder notices;
        Notice plain;
        Notice foreign = plain.withId("F-2");
        foreign.name = "  J\xc3\xbcrgen Gr\xc3\xb6\xc3\x9f \xe6\x9d\xb1\xe4\xba\xac";
        foreign.company = "  O'Brien \"&\" {Sons}\\";
        foreign.copies = "  -12";
        foreign.fee = "  123,456,789,012,345.6789";
        foreign.handling = "  0.0001";
        Notice negative = plain.withId("N-3");
        negative.fee = "  -0.0001";
        negative.handling = "  -99,999.9999";
        WriteFile(notices.path(), QStringLiteral("a.plx"), plain.bytes());
        WriteFile(notices.path(), QStringLiteral("b.plx"), foreign.bytes());
        WriteFile(notices.path(), QStringLiteral("c.plx"), negative.bytes());
        QCOMPARE(cli.run({"post", notices.path()}).exitCode, 0);

        const QString uri = customerDatabase();
        ProgramFolder back;
        const QString backFile = back.databasePath();
        QCOMPARE(cli.run({"makedb", backFile}).exitCode, 0);
        const struct {
            QString from;
            QString to;
            int copied;
        } copies[] = {{file, uri, 3}, {file, uri, 0}, {uri, backFile, 3}, {uri, backFile, 0}};
        for (const auto& copy : copies) {
            const CliResult result = cli.run({"copy", copy.from, copy.to});
            QCOMPARE(result.exitCode, 0);
            QCOMPARE(
                result.out,
                QStringLiteral("Copied %1 new customers : 3 total customers\n").arg(copy.copied));
        }
        const std::vector<CustomerRow> original = ReadAll(file);
        QCOMPARE(original.size(), size_t(3));
        QVERIFY(ReadAll(uri) == original);
        QVERIFY(ReadAll(backFile) == original);
        // What the server's own tools see: exact decimals, not counts of ten-thousandths.
        QCOMPARE(
            server_->query(databaseOf(uri),
                           QStringLiteral("SELECT \"Fee\", \"Handling\" FROM \"Customer\" "
                                          "ORDER BY \"Posted\"")),
            QStringLiteral("25.0000|3.5000\n123456789012345.6789|0.0001\n-0.0001|-99999.9999"));
    }

    void copyRefusesAStoreThatCannotBeOpened_data() {
        QTest::addColumn<bool>("serverIsSource");
        QTest::newRow("from a server database that is not there") << true;
        QTest::newRow("to a server database that is not there") << false;
    }
    void copyRefusesAStoreThatCannotBeOpened() {
        QFETCH(bool, serverIsSource);
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(cli.folder().makeDatabase());
        const QString missing = server_->socketUri(QStringLiteral("nosuchdb"));
        const QString file = cli.folder().databasePath();
        const CliResult result = cli.run(serverIsSource ? QStringList{"copy", missing, file}
                                                        : QStringList{"copy", file, missing});
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.out, QString());
        QVERIFY2(result.err.contains(QStringLiteral("\"nosuchdb\" does not exist")),
                 qPrintable(result.err));
    }

    // makedb leaves a table "Customer" as it is, whether makedb made it or another program.
    void makeDatabaseLeavesTheTableThere_data() {
        QTest::addColumn<QString>("table");
        QTest::newRow("a customer table") << QString();
        QTest::newRow("another program's table") << QStringLiteral(
            "CREATE TABLE \"Customer\" (id integer); INSERT INTO \"Customer\" "
            "VALUES (7)");
    }
    void makeDatabaseLeavesTheTableThere() {
        QFETCH(QString, table);
        const QString database = newDatabase();
        const QString uri = server_->socketUri(database);
        CliProgram cli;
        QVERIFY(cli.isReady());
        if (table.isEmpty()) {
            QCOMPARE(cli.run({"makedb", uri}).exitCode, 0);
            ProgramFolder notices;
            WriteNotices(notices.path(), 1);
            QCOMPARE(cli.run({"--database", uri, "post", notices.path()}).exitCode, 0);
        } else {
            QString error;
            QVERIFY2(server_->execute(database, table, &error), qPrintable(error));
        }
        const QString columns = QStringLiteral(
            "SELECT string_agg(attname, ',' ORDER BY attnum) FROM pg_attribute WHERE attrelid = "
            "'\"Customer\"'::regclass AND attnum > 0");
        const QString before = server_->query(database, columns);

        const CliResult result = cli.run({"makedb", uri});
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(QStringLiteral("a table \"Customer\" is already there")),
                 qPrintable(result.err));
        QCOMPARE(server_->query(database, columns), before);
        QCOMPARE(rows(database), 1);
    }
};

QTEST_GUILESS_MAIN(TestPostgresFaults)
#include "tst_postgresfaults.moc"
