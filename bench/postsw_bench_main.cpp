// postsw-bench: what `make bench` runs. Times the posting run for growing folders against the
// file work it cannot leave out, and writes the table to bench/results.md next to the programs.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "benchreport.h"
#include "customerfill.h"
#include "customersview.h"
#include "exportbench.h"
#include "floorrun.h"
#include "limitrun.h"
#include "noticegenerator.h"
#include "pagecache.h"
#include "peakmemory.h"
#include "posting/postingrun.h"
#include "postingbench.h"
#include "store/databaselocation.h"
#include "store/storefactory.h"
#include "support/pgbouncer.h"
#include "support/pgtestserver.h"
#include "watchbench.h"
#include "windowrun.h"

namespace {

// A million notices take 4 GB of disk, so that size is measured only when asked for.
QList<int> DefaultSizes() {
    QList<int> sizes = {1000, 10000, 100000};
    if (qEnvironmentVariableIntValue("BENCH_MILLION") == 1) {
        sizes << 1000000;
    }
    return sizes;
}

// Enough repetitions for a steady median, few enough that the whole bench takes minutes.
int RepetitionsFor(int notices) {
    return notices <= 1000 ? 9 : notices <= 10000 ? 5 : notices <= 100000 ? 3 : 1;
}

// Thrown to end the bench; unwinding removes the scratch files.
struct BenchFailure {
    QString why;
};

[[noreturn]] void Fail(const QString& why) {
    throw BenchFailure{why};
}

qint64 Median(std::vector<qint64> samples) {
    std::sort(samples.begin(), samples.end());
    const size_t middle = samples.size() / 2;
    return samples.size() % 2 == 1 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

// Where the results go, next to the programs; made on first use.
QString BenchFolder() {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/bench");
    QDir().mkpath(folder);
    return folder;
}

// The bench's files, on the file system of the build folder, removed when the bench ends and
// not before: deleting files costs the file system work later on (discards, journal commits)
// that would land in whichever measurement came next.
class Scratch {
public:
    Scratch() : root_(BenchFolder() + QStringLiteral("/data-XXXXXX")) {
        if (!root_.isValid()) {
            Fail(QStringLiteral("cannot make a scratch folder: %1").arg(root_.errorString()));
        }
    }

    QString path(const QString& name) const { return root_.filePath(name); }

    /// A new program folder with an empty customer database.
    QString newProgramFolder() {
        const QString folder = path(QStringLiteral("program-%1").arg(++programFolders_));
        QString error;
        if (!QDir().mkpath(folder) || !Bench::MakeDatabase(folder, &error)) {
            Fail(QStringLiteral("cannot make a database in %1: %2").arg(folder, error));
        }
        return folder;
    }

private:
    QTemporaryDir root_;
    int programFolders_ = 0;
};

Bench::RunResult CheckedRun(const QString& data, const QString& program, qint64 expectNew,
                            const QString& location = QString(),
                            const Posting::PostOptions& options = {}) {
    const Bench::RunResult run = Bench::TimePostingRun(data, program, location, options);
    if (!run.opened || run.newCustomers != expectNew || run.failures != 0 ||
        run.logLines != expectNew) {
        Fail(QStringLiteral("the run over %1 posted %2 new customers with %3 failures and %4 log "
                            "lines; %5 new were expected")
                 .arg(data)
                 .arg(run.newCustomers)
                 .arg(run.failures)
                 .arg(run.logLines)
                 .arg(expectNew));
    }
    return run;
}

// Run 1 into a table that refuses some of the rows: each notice is saved or fails, some fail,
// and the log has a line for each.
qint64 CheckedRefusingRun(const QString& data, const QString& program, qint64 notices,
                          const QString& location) {
    const Bench::RunResult run = Bench::TimePostingRun(data, program, location);
    if (!run.opened || run.failures == 0 || run.newCustomers + run.failures != notices ||
        run.logLines != notices) {
        Fail(QStringLiteral("the run over %1 into a table that refuses some rows posted %2 new "
                            "customers with %3 failures and %4 log lines, of %5 notices")
                 .arg(data)
                 .arg(run.newCustomers)
                 .arg(run.failures)
                 .arg(run.logLines)
                 .arg(notices));
    }
    return run.nanoseconds;
}

// The limit into a new database, then again into the same one, where every key is taken.
std::pair<qint64, qint64> CheckedLimitRuns(const QString& data, const QString& program,
                                           int notices) {
    const QString database = Store::DefaultDatabasePath(program);
    const QString workFile = Posting::WorkFilePath(program);
    const Bench::LimitResult fresh = Bench::RunLimit(data, database, workFile);
    const Bench::LimitResult again = Bench::RunLimit(data, database, workFile);
    if (fresh.notices != notices || fresh.rows != notices || again.notices != notices ||
        again.rows != 0) {
        Fail(QStringLiteral("the limit over %1 read %2 and %3 notices and added %4 and %5 rows; "
                            "%6 notices and %6 rows, then none, were expected")
                 .arg(data)
                 .arg(fresh.notices)
                 .arg(again.notices)
                 .arg(fresh.rows)
                 .arg(again.rows)
                 .arg(notices));
    }
    return {fresh.nanoseconds, again.nanoseconds};
}

qint64 CheckedExport(const QString& program, const QString& format, const QString& output,
                     qint64 rows) {
    const Bench::ExportResult exported = Bench::TimeExport(program, format, output, rows);
    if (!exported.written) {
        Fail(QStringLiteral("the %1 export of %2 rows into %3 failed or came out short")
                 .arg(format)
                 .arg(rows)
                 .arg(output));
    }
    return exported.nanoseconds;
}

Bench::WindowRunResult CheckedWindowRun(const QString& data, const QString& program, int notices) {
    const Bench::WindowRunResult run = Bench::TimeWindowRun(data, program);
    const QString expected =
        QStringLiteral("Processed %1 new customers : %1 total customers").arg(notices);
    if (run.nanoseconds < 0 || run.summary != expected || run.logLines != notices) {
        Fail(QStringLiteral("the window's run over %1 showed \"%2\" with %3 log lines; \"%4\" "
                            "was expected")
                 .arg(data, run.summary)
                 .arg(run.logLines)
                 .arg(expected));
    }
    return run;
}

// A PostgreSQL server of the bench's own, on a Unix socket, with a new database per run, and
// pgbouncer in transaction mode in front of it.
class BenchServer {
public:
    BenchServer() {
        QString error;
        if (!server_.start(&error)) {
            Fail(QStringLiteral("cannot start a PostgreSQL server: %1").arg(error));
        }
        if (!pooler_.start(QStringLiteral("transaction"), &error)) {
            Fail(QStringLiteral("cannot start pgbouncer: %1").arg(error));
        }
    }

    /// A new customer database, as its name.
    QString newDatabase() {
        const QString name = QStringLiteral("bench%1").arg(++databases_);
        QString error;
        if (!server_.createDatabase(name, &error) ||
            !Store::CreateCustomerDatabase(server_.socketUri(name), &error)) {
            Fail(QStringLiteral("cannot make the database %1: %2").arg(name, error));
        }
        return name;
    }
    /// Has the table of `database` refuse about one row in 500 by a check.
    void refuseSomeRows(const QString& database) {
        QString error;
        if (!server_.execute(database,
                             QStringLiteral("ALTER TABLE \"Customer\" ADD CHECK "
                                            "(hashtext(\"Registration_ID\") % 500 <> 0)"),
                             &error)) {
            Fail(QStringLiteral("cannot add the check to %1: %2").arg(database, error));
        }
    }
    /// Runs `sql` on `database` as the server's superuser.
    void execute(const QString& database, const QString& sql) {
        QString error;
        if (!server_.execute(database, sql, &error)) {
            Fail(QStringLiteral("cannot run SQL on %1: %2").arg(database, error));
        }
    }
    QString direct(const QString& database) const { return server_.socketUri(database); }
    QString pooled(const QString& database) const { return pooler_.uri(database); }

private:
    TestSupport::PgTestServer server_;
    TestSupport::PgBouncer pooler_{server_};
    int databases_ = 0;
};

Bench::SizeFigures MeasureSize(int notices, Scratch& scratch, BenchServer& server) {
    Bench::SizeFigures figures;
    figures.notices = notices;
    figures.repetitions = RepetitionsFor(notices);
    const QString data = scratch.path(QStringLiteral("notices-%1").arg(notices));
    QString error;
    if (!QDir().mkpath(data) || !Bench::WriteNoticeFolder(data, notices, &error)) {
        Fail(error);
    }
    // Written back now, the new notices cost no measurement a share of the disk's time.
    sync();
    const QString floorFolder = scratch.path(QStringLiteral("floor"));
    QDir().mkpath(floorFolder);
    const QString floorWorkFile = Posting::WorkFilePath(floorFolder);
    Bench::RunFloor(data, floorWorkFile);  // warms the caches for every figure alike

    std::vector<qint64> floors, limits, limitAgains, newRuns, dryRuns, againRuns, windowRuns,
        serverNewRuns, serverAgainRuns, poolerNewRuns, poolerAgainRuns, refusingRuns, coldRuns;
    size_t windowDialogs = 0;
    for (int rep = 0; rep < figures.repetitions; ++rep) {
        const Bench::FloorResult floor = Bench::RunFloor(data, floorWorkFile);
        if (floor.notices != notices) {
            Fail(QStringLiteral("the floor read %1 notices of %2").arg(floor.notices).arg(notices));
        }
        floors.push_back(floor.nanoseconds);
        const auto [limit, limitAgain] =
            CheckedLimitRuns(data, scratch.newProgramFolder(), notices);
        limits.push_back(limit);
        limitAgains.push_back(limitAgain);
        // The dry run of the same folder into a database as empty as run 1's.
        dryRuns.push_back(
            CheckedRun(data, scratch.newProgramFolder(), notices, QString(), {.dryRun = true})
                .nanoseconds);
        const QString program = scratch.newProgramFolder();
        const Bench::RunResult fresh = CheckedRun(data, program, notices);
        newRuns.push_back(fresh.nanoseconds);
        figures.logTextBytes = fresh.logTextBytes;
        againRuns.push_back(CheckedRun(data, program, 0).nanoseconds);
        if (Bench::MeasuresWindowRun(notices)) {
            const Bench::WindowRunResult window =
                CheckedWindowRun(data, scratch.newProgramFolder(), notices);
            windowRuns.push_back(window.nanoseconds);
            windowDialogs += window.dialogShown ? 1 : 0;
        }
        if (notices == Bench::kServerNotices) {
            const QString direct = server.direct(server.newDatabase());
            serverNewRuns.push_back(CheckedRun(data, program, notices, direct).nanoseconds);
            serverAgainRuns.push_back(CheckedRun(data, program, 0, direct).nanoseconds);
            const QString pooled = server.pooled(server.newDatabase());
            poolerNewRuns.push_back(CheckedRun(data, program, notices, pooled).nanoseconds);
            poolerAgainRuns.push_back(CheckedRun(data, program, 0, pooled).nanoseconds);
            const QString refusing = server.newDatabase();
            server.refuseSomeRows(refusing);
            refusingRuns.push_back(
                CheckedRefusingRun(data, program, notices, server.direct(refusing)));
        }
    }
    // Last, since they leave the notices out of the cache.
    if (notices == Bench::kColdNotices && Bench::CanEvictFiles()) {
        for (int rep = 0; rep < figures.repetitions; ++rep) {
            const QString program = scratch.newProgramFolder();
            if (!Bench::EvictNoticeFiles(data, notices, &error)) {
                Fail(error);
            }
            coldRuns.push_back(CheckedRun(data, program, notices).nanoseconds);
        }
        figures.coldRunNs = Median(coldRuns);
    }
    figures.floorNs = Median(floors);
    figures.limitNs = Median(limits);
    figures.limitAgainNs = Median(limitAgains);
    figures.newRunNs = Median(newRuns);
    figures.dryRunNs = Median(dryRuns);
    figures.againRunNs = Median(againRuns);
    if (!windowRuns.empty()) {
        figures.windowRunNs = Median(windowRuns);
        figures.windowDialogShown = windowDialogs == windowRuns.size();
    }
    if (!serverNewRuns.empty()) {
        figures.serverNewRunNs = Median(serverNewRuns);
        figures.serverAgainRunNs = Median(serverAgainRuns);
        figures.poolerNewRunNs = Median(poolerNewRuns);
        figures.poolerAgainRunNs = Median(poolerAgainRuns);
        figures.refusingRunNs = Median(refusingRuns);
    }

    if (notices == Bench::kWatchNotices) {
        const Bench::WatchResult watched =
            Bench::TimeWatchArrivals(data, notices, scratch.newProgramFolder());
        if (!watched.posted) {
            Fail(QStringLiteral("the watch over %1 did not post every arrival").arg(data));
        }
        figures.watchDelayNs = watched.medianDelayNs;
        figures.watchCpuNs = watched.cpuPerArrivalNs;
    }

    const QString program = scratch.newProgramFolder();
    figures.newPeakBytes = Bench::ChildPeakBytes({program, data, QString::number(notices)});
    figures.againPeakBytes = Bench::ChildPeakBytes({program, data, QStringLiteral("0")});

    // The export reads back the N customers that these runs posted.
    const QString output = scratch.path(QStringLiteral("export-%1").arg(notices));
    std::vector<qint64> csvExports, jsonExports;
    for (int rep = 0; rep < figures.repetitions; ++rep) {
        csvExports.push_back(CheckedExport(program, QStringLiteral("csv"), output, notices));
        jsonExports.push_back(CheckedExport(program, QStringLiteral("json"), output, notices));
    }
    figures.csvExportNs = Median(csvExports);
    figures.jsonExportNs = Median(jsonExports);
    figures.exportPeakBytes =
        Bench::ChildPeakBytes({program, QStringLiteral("--export"), QStringLiteral("csv"), output,
                               QString::number(notices)});
    return figures;
}

// Has the customers at `location` searchable, as a first Customers window or find makes them,
// and checks their count; gives how long that took.
qint64 PrepareSearch(const QString& location, int customers) {
    const auto start = std::chrono::steady_clock::now();
    const auto query = Store::OpenCustomerQuery(location);
    Customer::CustomerTotals totals;
    const Customer::StoreStatus read = query->totals(QString(), &totals);
    if (!read.ok() || totals.customers != customers) {
        Fail(QStringLiteral("the customers at %1 read as %2 of %3: %4")
                 .arg(location)
                 .arg(totals.customers)
                 .arg(customers)
                 .arg(read.describe()));
    }
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                start)
        .count();
}

qint64 MedianOf(const std::vector<Bench::ViewFigures>& runs, qint64 Bench::ViewFigures::*value) {
    std::vector<qint64> samples;
    for (const Bench::ViewFigures& run : runs) {
        samples.push_back(run.*value);
    }
    return Median(samples);
}

Bench::ViewSizeFigures MeasureView(const QString& engine, int customers, const QString& empty,
                                   const QString& full, qint64 searchTableNs) {
    constexpr int kRepetitions = 3;
    std::vector<Bench::ViewFigures> runs;
    for (int rep = 0; rep < kRepetitions; ++rep) {
        const Bench::ViewFigures run = Bench::ChildViewFigures(empty, full);
        if (run.customers != customers || run.lastRowNs < 0) {
            Fail(QStringLiteral("the Customers window over %1 showed %2 of %3 customers")
                     .arg(full)
                     .arg(run.customers)
                     .arg(customers));
        }
        runs.push_back(run);
    }
    Bench::ViewSizeFigures view{engine, customers, kRepetitions, searchTableNs, {}};
    for (qint64 Bench::ViewFigures::*value :
         {&Bench::ViewFigures::firstRowsNs, &Bench::ViewFigures::lastRowNs,
          &Bench::ViewFigures::slowestKeyNs, &Bench::ViewFigures::medianKeyNs,
          &Bench::ViewFigures::memoryGrowthBytes, &Bench::ViewFigures::customers}) {
        view.figures.*value = MedianOf(runs, value);
    }
    return view;
}

// The Customers window over 100,000 and 1,000,000 customers, in the database file and on the
// server.
QList<Bench::ViewSizeFigures> MeasureViews(Scratch& scratch, BenchServer& server) {
    QList<Bench::ViewSizeFigures> views;
    const QString emptyFile = Store::DefaultDatabasePath(scratch.newProgramFolder());
    const QString emptyServer = server.direct(server.newDatabase());
    for (const int customers : {100000, 1000000}) {
        std::fprintf(stderr, "postsw-bench: the Customers window over %d customers ...\n",
                     customers);
        const QString file = Store::DefaultDatabasePath(scratch.newProgramFolder());
        QString error;
        if (!Bench::FillCustomerFile(file, customers, &error)) {
            Fail(error);
        }
        const qint64 fileSearchNs = PrepareSearch(file, customers);
        views << MeasureView(QStringLiteral("file"), customers, emptyFile, file, fileSearchNs);

        const QString database = server.newDatabase();
        server.execute(database, Bench::CustomerFillSql(customers, true));
        const qint64 serverSearchNs = PrepareSearch(server.direct(database), customers);
        // As the server's autovacuum would, before anyone looks.
        server.execute(database, QStringLiteral("ANALYZE"));
        views << MeasureView(QStringLiteral("server"), customers, emptyServer,
                             server.direct(database), serverSearchNs);
    }
    return views;
}

// The whole bench: every size, then the report.
int RunBench(const QList<int>& sizes) {
    Scratch scratch;
    BenchServer server;
    QList<Bench::SizeFigures> figures;
    for (const int notices : sizes) {
        std::fprintf(stderr, "postsw-bench: N = %d ...\n", notices);
        figures << MeasureSize(notices, scratch, server);
    }
    const QString idleProgram = scratch.newProgramFolder();
    const qint64 idlePeak = Bench::ChildPeakBytes({idleProgram});

    const QList<Bench::ViewSizeFigures> views = MeasureViews(scratch, server);

    const QString report =
        Bench::Report(figures, idlePeak, BenchFolder()) + u'\n' + Bench::ViewReport(views);
    std::fputs(qPrintable(report), stdout);
    QFile results(BenchFolder() + QStringLiteral("/results.md"));
    if (!results.open(QIODevice::WriteOnly | QIODevice::Text) ||
        results.write(report.toUtf8()) < 0) {
        Fail(QStringLiteral("cannot write %1").arg(results.fileName()));
    }
    return 0;
}

// Writes a folder of notices and nothing else, to profile one run by hand with
// `postsw-bench-run PROGRAM_FOLDER FOLDER N` under valgrind or perf.
int WriteNotices(const QString& folder, const QString& count) {
    QString error;
    if (!QDir().mkpath(folder) || !Bench::WriteNoticeFolder(folder, count.toInt(), &error)) {
        Fail(error);
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    // The window is driven offscreen: a bench must not take over the desktop it runs on.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The window remembers the folder it posted; the bench's folders stay out of the user's
    // settings.
    QStandardPaths::setTestModeEnabled(true);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.size() == 3 && args[0] == QLatin1String("--write-notices")) {
            return WriteNotices(args[1], args[2]);
        }
        if (args.size() == 1 && args[0] == QLatin1String("--customers-window")) {
            Scratch scratch;
            BenchServer server;
            std::fputs(qPrintable(Bench::ViewReport(MeasureViews(scratch, server))), stdout);
            return 0;
        }
        QList<int> sizes;
        for (const QString& arg : args) {
            bool ok = false;
            sizes << arg.toInt(&ok);
            if (!ok || sizes.back() < 1) {
                Fail(
                    QStringLiteral("usage: postsw-bench [N ...]   (default: 1000 10000 100000, and "
                                   "1000000 with BENCH_MILLION=1)\n"
                                   "       postsw-bench --write-notices FOLDER N\n"
                                   "       postsw-bench --customers-window"));
            }
        }
        return RunBench(sizes.isEmpty() ? DefaultSizes() : sizes);
    } catch (const BenchFailure& failure) {
        std::fprintf(stderr, "postsw-bench: %s\n", qPrintable(failure.why));
        return 2;
    }
}
