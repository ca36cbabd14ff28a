// postsw-bench: what `make bench` runs. Times the posting run for growing folders against the
// file work it cannot leave out, and writes the table to bench/results.md next to the programs.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "floorrun.h"
#include "markdowntable.h"
#include "noticegenerator.h"
#include "peakmemory.h"
#include "posting/postingrun.h"
#include "posting/sqlitecustomerstore.h"
#include "postingbench.h"

namespace {

const QList<int> kDefaultSizes = {1000, 10000, 100000};

// Enough repetitions for a steady median, few enough that the whole bench takes minutes.
int RepetitionsFor(int notices) {
    return notices <= 1000 ? 9 : notices <= 10000 ? 5 : 3;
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

// The bench's files, on the file system of the build folder, removed when the bench ends.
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

struct SizeFigures {
    int notices = 0;
    int repetitions = 0;
    qint64 floorNs = 0;
    qint64 newRunNs = 0;
    qint64 againRunNs = 0;
    qint64 newPeakBytes = -1;
    qint64 againPeakBytes = -1;
    qint64 logTextBytes = 0;
};

Bench::RunResult CheckedRun(const QString& data, const QString& program, qint64 expectNew) {
    const Bench::RunResult run = Bench::TimePostingRun(data, program);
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

SizeFigures MeasureSize(int notices, Scratch& scratch) {
    SizeFigures figures;
    figures.notices = notices;
    figures.repetitions = RepetitionsFor(notices);
    const QString data = scratch.path(QStringLiteral("notices-%1").arg(notices));
    QString error;
    if (!QDir().mkpath(data) || !Bench::WriteNoticeFolder(data, notices, &error)) {
        Fail(error);
    }
    const QString floorFolder = scratch.path(QStringLiteral("floor"));
    QDir().mkpath(floorFolder);
    const QString floorWorkFile = Posting::WorkFilePath(floorFolder);
    Bench::RunFloor(data, floorWorkFile);  // warms the caches for every figure alike

    std::vector<qint64> floors, newRuns, againRuns;
    for (int rep = 0; rep < figures.repetitions; ++rep) {
        const Bench::FloorResult floor = Bench::RunFloor(data, floorWorkFile);
        if (floor.notices != notices) {
            Fail(QStringLiteral("the floor read %1 notices of %2").arg(floor.notices).arg(notices));
        }
        floors.push_back(floor.nanoseconds);
        const QString program = scratch.newProgramFolder();
        const Bench::RunResult fresh = CheckedRun(data, program, notices);
        newRuns.push_back(fresh.nanoseconds);
        figures.logTextBytes = fresh.logTextBytes;
        againRuns.push_back(CheckedRun(data, program, 0).nanoseconds);
        QDir(program).removeRecursively();
    }
    figures.floorNs = Median(floors);
    figures.newRunNs = Median(newRuns);
    figures.againRunNs = Median(againRuns);

    const QString program = scratch.newProgramFolder();
    figures.newPeakBytes = Bench::ChildPeakBytes(
        {QStringLiteral("--peak-run"), data, program, QString::number(notices)});
    figures.againPeakBytes =
        Bench::ChildPeakBytes({QStringLiteral("--peak-run"), data, program, QStringLiteral("0")});
    QDir(program).removeRecursively();
    QDir(data).removeRecursively();
    return figures;
}

// A child for ChildPeakBytes: one run, or with no data folder only the process with its store
// open, which is what every run's peak starts from.
int PeakChild(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool done = false;
    if (args.size() == 3) {
        done = Posting::OpenCustomerStore(Posting::CustomerDatabasePath(args[2])) != nullptr;
    } else if (args.size() == 5) {
        const Bench::RunResult run = Bench::TimePostingRun(args[2], args[3]);
        done = run.opened && run.newCustomers == args[4].toLongLong() && run.failures == 0;
    }
    std::printf("%lld\n", static_cast<long long>(Bench::OwnPeakBytes()));
    return done ? 0 : 1;
}

QString Millis(qint64 ns) {
    return QString::number(double(ns) / 1e6, 'f', 1) + QStringLiteral(" ms");
}

QString MicrosPerNotice(qint64 ns, int notices) {
    return QString::number(double(ns) / 1e3 / notices, 'f', 1) + QStringLiteral(" us");
}

QString Ratio(qint64 part, qint64 whole) {
    return QString::number(double(part) / double(whole), 'f', 2) + QStringLiteral(" x");
}

QString Mebibytes(qint64 bytes) {
    return bytes < 0 ? QStringLiteral("failed")
                     : QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) +
                           QStringLiteral(" MiB");
}

QString Count(int n) {
    return QLocale(QLocale::English).toString(n);
}

QString Verdict(bool met) {
    return met ? QStringLiteral("met") : QStringLiteral("NOT met");
}

QString Report(const QList<SizeFigures>& sizes, qint64 idlePeakBytes) {
    const QStringList header = {QStringLiteral("Figure"),   QStringLiteral("N"),
                                QStringLiteral("Median"),   QStringLiteral("Per notice"),
                                QStringLiteral("To floor"), QStringLiteral("Reps")};
    QList<QStringList> rows;
    for (const SizeFigures& s : sizes) {
        const QString n = Count(s.notices);
        const QString reps = QString::number(s.repetitions);
        rows << QStringList{QStringLiteral("floor: read + work file"),
                            n,
                            Millis(s.floorNs),
                            MicrosPerNotice(s.floorNs, s.notices),
                            Ratio(s.floorNs, s.floorNs),
                            reps};
        rows << QStringList{QStringLiteral("run 1: all new"),
                            n,
                            Millis(s.newRunNs),
                            MicrosPerNotice(s.newRunNs, s.notices),
                            Ratio(s.newRunNs, s.floorNs),
                            reps};
        rows << QStringList{QStringLiteral("run 2: all duplicates"),
                            n,
                            Millis(s.againRunNs),
                            MicrosPerNotice(s.againRunNs, s.notices),
                            Ratio(s.againRunNs, s.floorNs),
                            reps};
    }
    for (const SizeFigures& s : sizes) {
        rows << QStringList{
            QStringLiteral("peak memory, run 1 (log text %1)").arg(Mebibytes(s.logTextBytes)),
            Count(s.notices),
            Mebibytes(s.newPeakBytes),
            QString(),
            QString(),
            QStringLiteral("1")};
        rows << QStringList{QStringLiteral("peak memory, run 2"),
                            Count(s.notices),
                            Mebibytes(s.againPeakBytes),
                            QString(),
                            QString(),
                            QStringLiteral("1")};
    }

    QStringList targets;
    auto find = [&](int notices) -> const SizeFigures* {
        for (const SizeFigures& s : sizes) {
            if (s.notices == notices) {
                return &s;
            }
        }
        return nullptr;
    };
    if (const SizeFigures* s = find(10000)) {
        const double newRatio = double(s->newRunNs) / double(s->floorNs);
        const double againRatio = double(s->againRunNs) / double(s->floorNs);
        targets << QStringLiteral("- run 1 at N = 10,000: %1 x the floor (at most 1.5): %2")
                       .arg(newRatio, 0, 'f', 2)
                       .arg(Verdict(newRatio <= 1.5));
        targets << QStringLiteral("- run 2 at N = 10,000: %1 x the floor (at most 1.2): %2")
                       .arg(againRatio, 0, 'f', 2)
                       .arg(Verdict(againRatio <= 1.2));
    }
    const SizeFigures* small = find(1000);
    const SizeFigures* large = find(100000);
    if (small != nullptr && large != nullptr) {
        auto growth = [&](qint64 largeNs, qint64 smallNs) {
            return (double(largeNs) / large->notices) / (double(smallNs) / small->notices);
        };
        const double newGrowth = growth(large->newRunNs, small->newRunNs);
        const double againGrowth = growth(large->againRunNs, small->againRunNs);
        targets << QStringLiteral(
                       "- per notice at 100,000 to per notice at 1,000: run 1 %1 x, "
                       "run 2 %2 x (at most 1.25): %3")
                       .arg(newGrowth, 0, 'f', 2)
                       .arg(againGrowth, 0, 'f', 2)
                       .arg(Verdict(newGrowth <= 1.25 && againGrowth <= 1.25));
    }
    if (large != nullptr) {
        const qint64 limit = 64ll * 1024 * 1024 + large->logTextBytes;
        const bool met = large->newPeakBytes >= 0 && large->newPeakBytes < limit &&
                         large->againPeakBytes >= 0 && large->againPeakBytes < limit;
        targets << QStringLiteral(
                       "- peak memory at N = 100,000: run 1 %1, run 2 %2 (below 64 MiB "
                       "+ %3 of log text = %4): %5")
                       .arg(Mebibytes(large->newPeakBytes), Mebibytes(large->againPeakBytes),
                            Mebibytes(large->logTextBytes), Mebibytes(limit), Verdict(met));
    }

    QString report = QStringLiteral("# PostSW benchmarks\n\n");
    report += QStringLiteral("%1, %2 cores, %3 build, data in %4\n\n")
                  .arg(QDateTime::currentDateTime().toString(Qt::ISODate))
                  .arg(QThread::idealThreadCount())
                  .arg(QStringLiteral(POSTSW_BUILD_TYPE), QDir::toNativeSeparators(BenchFolder()));
    report += Bench::MarkdownTable(header, rows);
    report += QStringLiteral(
                  "\nMedian of the repetitions; per notice is the median over N; to floor is the "
                  "median over the floor's median for the same N. Peak memory is the peak "
                  "resident set of a process that makes one run; the same process with its "
                  "store open and no run peaks at %1.\n\nTargets:\n")
                  .arg(Mebibytes(idlePeakBytes));
    report += targets.join(u'\n') + u'\n';
    return report;
}

// The whole bench: every size, then the report.
int RunBench(const QList<int>& sizes) {
    Scratch scratch;
    QList<SizeFigures> figures;
    for (const int notices : sizes) {
        std::fprintf(stderr, "postsw-bench: N = %d ...\n", notices);
        figures << MeasureSize(notices, scratch);
    }
    const QString idleProgram = scratch.newProgramFolder();
    const qint64 idlePeak = Bench::ChildPeakBytes({QStringLiteral("--peak-run"), idleProgram});

    const QString report = Report(figures, idlePeak);
    std::fputs(qPrintable(report), stdout);
    QFile results(BenchFolder() + QStringLiteral("/results.md"));
    if (!results.open(QIODevice::WriteOnly | QIODevice::Text) ||
        results.write(report.toUtf8()) < 0) {
        Fail(QStringLiteral("cannot write %1").arg(results.fileName()));
    }
    return 0;
}

// Writes a folder of notices and nothing else, to profile one run by hand with
// `postsw-bench --peak-run FOLDER PROGRAM_FOLDER N` under valgrind or perf.
int WriteNotices(const QString& folder, const QString& count) {
    QString error;
    if (!QDir().mkpath(folder) || !Bench::WriteNoticeFolder(folder, count.toInt(), &error)) {
        Fail(error);
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && qstrcmp(argv[1], "--peak-run") == 0) {
        return PeakChild(argc, argv);
    }
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.size() == 3 && args[0] == QLatin1String("--write-notices")) {
            return WriteNotices(args[1], args[2]);
        }
        QList<int> sizes;
        for (const QString& arg : args) {
            bool ok = false;
            sizes << arg.toInt(&ok);
            if (!ok || sizes.back() < 1) {
                Fail(
                    QStringLiteral("usage: postsw-bench [N ...]   (default: 1000 10000 100000)\n"
                                   "       postsw-bench --write-notices FOLDER N"));
            }
        }
        return RunBench(sizes.isEmpty() ? kDefaultSizes : sizes);
    } catch (const BenchFailure& failure) {
        std::fprintf(stderr, "postsw-bench: %s\n", qPrintable(failure.why));
        return 2;
    }
}
