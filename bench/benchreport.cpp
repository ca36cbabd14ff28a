/*
 * Turns benchmark figures that were measured elsewhere into Markdown; nothing is timed here and
 * nothing is kept between calls. Report writes a line about the machine, then the table whose
 * cells Rows builds through the small row functions, then the list from Targets, which judges
 * medians and peaks against fixed bounds. ViewReport does the same for the Customers window,
 * setting the database file and the server side by side. In the fields that default to it, -1
 * stands for a figure not measured or failed, and the code tests for it before such a value can
 * pass as a very good result.
 */
#include "benchreport.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QThread>

#include "customerfill.h"
#include "markdowntable.h"
#include "watchbench.h"

namespace Bench {
namespace {

// One decimal is kept, so 1,234,567 ns reads "1.2 ms". Unlike Mebibytes it has no text for -1;
// Rows leaves out the optional runs that hold one before it gets here.
QString Millis(qint64 ns) {
    return QString::number(double(ns) / 1e6, 'f', 1) + QStringLiteral(" ms");
}

// The division is done in double, so fractions survive: 25 ms over 10,000 notices is 25,000,000 /
// 1000 / 10,000 = "2.5 us". The count must not be zero.
QString MicrosPerNotice(qint64 ns, int notices) {
    return QString::number(double(ns) / 1e3 / notices, 'f', 1) + QStringLiteral(" us");
}

QString Ratio(qint64 part, qint64 whole) {
    return QString::number(double(part) / double(whole), 'f', 2) + QStringLiteral(" x");
}

// A negative size is the mark of a failed measurement and is shown as such, while 0 is a real
// value and gives "0.0 MiB". 1,572,864 bytes give "1.5 MiB".
QString Mebibytes(qint64 bytes) {
    return bytes < 0 ? QStringLiteral("failed")
                     : QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) +
                           QStringLiteral(" MiB");
}

// The locale is fixed to English, so 10000 reads "10,000" on every machine and agrees with the
// sizes written out by hand in Targets.
QString Count(int n) {
    return QLocale(QLocale::English).toString(n);
}

QString Verdict(bool met) {
    return met ? QStringLiteral("met") : QStringLiteral("NOT met");
}

// Every time is read against the limit of the same work: a run that finds every key taken
// against the limit's second pass, every other against its first.
QStringList TimeRow(const QString& figure, const SizeFigures& s, qint64 ns, qint64 limitNs) {
    // The cells follow the header in Report: figure, N, median, per notice, to limit, to floor,
    // repetitions. Nothing checks this at compile time, so a column added or moved there must be
    // changed in all four row functions.
    return {figure,
            Count(s.notices),
            Millis(ns),
            MicrosPerNotice(ns, s.notices),
            Ratio(ns, limitNs),
            Ratio(ns, s.floorNs),
            QString::number(s.repetitions)};
}

// An export has neither limit nor floor: "per notice" is per row.
QStringList ExportRow(const QString& figure, const SizeFigures& s, qint64 ns) {
    // The two empty strings hold the places of the limit and floor columns; without them the
    // repetitions would slide under "To limit".
    return {figure,
            Count(s.notices),
            Millis(ns),
            MicrosPerNotice(ns, s.notices),
            QString(),
            QString(),
            QString::number(s.repetitions)};
}

// A watch's figures are per arrival, of the arrivals counted in the last column.
QStringList WatchRow(const QString& figure, const SizeFigures& s, qint64 ns) {
    return {figure,
            Count(s.notices),
            Millis(ns),
            QString(),
            QString(),
            QString(),
            QString::number(kWatchArrivals)};
}

// The peak stands in the Median column though it is no median: it comes from a single process,
// hence the fixed "1" for repetitions. A failed peak keeps its row, with "failed" in that cell.
QStringList PeakRow(const QString& figure, const SizeFigures& s, qint64 bytes) {
    return {figure,    Count(s.notices), Mebibytes(bytes),   QString(),
            QString(), QString(),        QStringLiteral("1")};
}

// Times come first, size by size, and the peaks follow in a loop of their own, so that the memory
// rows of all sizes stand together at the end of the table.
QList<QStringList> Rows(const QList<SizeFigures>& sizes) {
    QList<QStringList> rows;
    for (const SizeFigures& s : sizes) {
        // Set against itself, a limit reads "1.00 x" in the limit column; its floor column tells
        // how far the limit itself lies above the floor.
        rows << TimeRow(QStringLiteral("limit: all new"), s, s.limitNs, s.limitNs);
        rows << TimeRow(QStringLiteral("limit: all duplicates"), s, s.limitAgainNs, s.limitAgainNs);
        rows << TimeRow(QStringLiteral("floor: read + work file"), s, s.floorNs, s.limitNs);
        rows << TimeRow(QStringLiteral("run 1: all new"), s, s.newRunNs, s.limitNs);
        rows << TimeRow(QStringLiteral("dry run of run 1's folder"), s, s.dryRunNs, s.limitNs);
        rows << TimeRow(QStringLiteral("run 2: all duplicates"), s, s.againRunNs, s.limitAgainNs);
        // The optional runs default to -1, so this test leaves out the row of a run that was not
        // made at this size. A median of 0 would still count as measured.
        if (s.coldRunNs >= 0) {
            rows << TimeRow(QStringLiteral("cold: run 1, notices not cached"), s, s.coldRunNs,
                            s.limitNs);
        }
        if (s.windowRunNs >= 0) {
            rows << TimeRow(s.windowDialogShown
                                ? QStringLiteral("window: run 1, with the progress dialog")
                                : QStringLiteral("window: run 1, click to summary box"),
                            s, s.windowRunNs, s.limitNs);
        }
        // One test stands for both server rows, so whoever fills SizeFigures must set the second
        // run's median whenever the first is set. The pgbouncer pair and the watch pair below work
        // the same way.
        if (s.serverNewRunNs >= 0) {
            rows << TimeRow(QStringLiteral("server, Unix socket: run 1"), s, s.serverNewRunNs,
                            s.limitNs);
            rows << TimeRow(QStringLiteral("server, Unix socket: run 2"), s, s.serverAgainRunNs,
                            s.limitAgainNs);
        }
        if (s.poolerNewRunNs >= 0) {
            rows << TimeRow(QStringLiteral("server, through pgbouncer: run 1"), s, s.poolerNewRunNs,
                            s.limitNs);
            rows << TimeRow(QStringLiteral("server, through pgbouncer: run 2"), s,
                            s.poolerAgainRunNs, s.limitAgainNs);
        }
        if (s.refusingRunNs >= 0) {
            rows << TimeRow(QStringLiteral("server, 1 row in 500 refused: run 1"), s,
                            s.refusingRunNs, s.limitNs);
        }
        if (s.watchDelayNs >= 0) {
            rows << WatchRow(
                QStringLiteral("watch: delay per arrival (settle %1 ms)").arg(kWatchSettleMs), s,
                s.watchDelayNs);
            rows << WatchRow(QStringLiteral("watch: processor time per arrival"), s, s.watchCpuNs);
        }
        // Export times default to 0 and not to -1, so these two rows appear for each size without
        // a test.
        rows << ExportRow(QStringLiteral("export, CSV into a file"), s, s.csvExportNs);
        rows << ExportRow(QStringLiteral("export, JSON Lines into a file"), s, s.jsonExportNs);
    }
    for (const SizeFigures& s : sizes) {
        // The size of the log text goes into the label because this peak includes it; Targets
        // takes it off again when it works out the growth per notice.
        rows << PeakRow(
            QStringLiteral("peak memory, run 1 (log text %1)").arg(Mebibytes(s.logTextBytes)), s,
            s.newPeakBytes);
        rows << PeakRow(QStringLiteral("peak memory, run 2"), s, s.againPeakBytes);
        rows << PeakRow(QStringLiteral("peak memory, CSV export"), s, s.exportPeakBytes);
    }
    return rows;
}

QString Check(const QString& what, double ratio, const QString& target, bool met) {
    return QStringLiteral("- %1: %2 x %3: %4")
        .arg(what)
        .arg(ratio, 0, 'f', 2)
        .arg(target, Verdict(met));
}

// One line per target of the sizes that were measured.
QStringList Targets(const QList<SizeFigures>& sizes) {
    // Returns a pointer into `sizes`, good as long as that list is neither changed nor destroyed,
    // or null when the size was not measured. Each use below tests for null, so a bench over fewer
    // sizes gives fewer target lines.
    auto find = [&](int notices) -> const SizeFigures* {
        for (const SizeFigures& s : sizes) {
            if (s.notices == notices) {
                return &s;
            }
        }
        return nullptr;
    };
    QStringList targets;
    for (const SizeFigures& s : sizes) {
        // Smaller sizes are not held to the limit: 1,000 is passed over here, though it still
        // serves as the base for the growth targets further down.
        if (s.notices < 10000) {
            continue;
        }
        // Run 1 is divided by the limit's first pass and run 2 by its second, because inserting a
        // key and finding it taken cost different amounts of work. A run 1 of 1.2 s over a limit
        // of 1.0 s gives 1.20 and is met.
        const double newRatio = double(s.newRunNs) / double(s.limitNs);
        const double againRatio = double(s.againRunNs) / double(s.limitAgainNs);
        const QString target = QStringLiteral("the limit (at most 1.25)");
        targets << Check(QStringLiteral("run 1 at N = %1").arg(Count(s.notices)), newRatio, target,
                         newRatio <= 1.25);
        targets << Check(QStringLiteral("run 2 at N = %1").arg(Count(s.notices)), againRatio,
                         target, againRatio <= 1.25);
    }
    // There is a single floor per size, so both runs are divided by the same figure and differ in
    // their bounds alone: 1.5 for run 1, 1.2 for run 2.
    if (const SizeFigures* s = find(10000)) {
        const double newRatio = double(s->newRunNs) / double(s->floorNs);
        const double againRatio = double(s->againRunNs) / double(s->floorNs);
        targets << Check(QStringLiteral("run 1 at N = 10,000"), newRatio,
                         QStringLiteral("the floor (at most 1.5)"), newRatio <= 1.5);
        targets << Check(QStringLiteral("run 2 at N = 10,000"), againRatio,
                         QStringLiteral("the floor (at most 1.2)"), againRatio <= 1.2);
    }
    if (const SizeFigures* s = find(10000)) {
        const double ratio = double(s->dryRunNs) / double(s->newRunNs);
        targets << Check(QStringLiteral("the dry run at N = 10,000"), ratio,
                         QStringLiteral("run 1 (at most 1.1)"), ratio <= 1.1);
    }
    // The divisor is the command-line run 1 of the same size, not the limit, so the ratio shows
    // what the window itself adds. Sizes without a window run still hold -1 and are skipped.
    for (const SizeFigures& s : sizes) {
        if (s.windowRunNs >= 0) {
            const double ratio = double(s.windowRunNs) / double(s.newRunNs);
            targets << Check(QStringLiteral("the window's run 1 at N = %1").arg(Count(s.notices)),
                             ratio, QStringLiteral("the command-line run 1 (at most 1.1)"),
                             ratio <= 1.1);
        }
    }
    // The server is compared with the database file's runs of the same size. The labels below
    // spell out "10,000" by hand, so a change of kServerNotices must be carried over to them.
    if (const SizeFigures* s = find(kServerNotices); s != nullptr && s->serverNewRunNs >= 0) {
        const QString target = QStringLiteral("the database file's (at most 2)");
        const double newRatio = double(s->serverNewRunNs) / double(s->newRunNs);
        const double againRatio = double(s->serverAgainRunNs) / double(s->againRunNs);
        targets << Check(QStringLiteral("the server's run 1 at N = 10,000"), newRatio, target,
                         newRatio <= 2);
        targets << Check(QStringLiteral("the server's run 2 at N = 10,000"), againRatio, target,
                         againRatio <= 2);
    }
    // Both pointers are used again for the export and memory targets below, each time after a
    // fresh test for null.
    const SizeFigures* small = find(1000);
    const SizeFigures* large = find(100000);
    if (small != nullptr && large != nullptr) {
        // Divides the cost per notice at the large size by that at the small one. With 30 s for
        // 100,000 (0.30 ms each) and 0.25 s for 1,000 (0.25 ms each) it gives 1.20, within the
        // bound. The pointers are read inside, so the lambda must stay behind the null test.
        auto growth = [&](qint64 largeNs, qint64 smallNs) {
            return (double(largeNs) / large->notices) / (double(smallNs) / small->notices);
        };
        const double newGrowth = growth(large->newRunNs, small->newRunNs);
        const double againGrowth = growth(large->againRunNs, small->againRunNs);
        const QString target = QStringLiteral("the cost per notice at 1,000 (at most 1.25)");
        targets << Check(QStringLiteral("run 1, cost per notice at 100,000"), newGrowth, target,
                         newGrowth <= 1.25);
        targets << Check(QStringLiteral("run 2, cost per notice at 100,000"), againGrowth, target,
                         againGrowth <= 1.25);
    }
    // The last two entries are taken as the two largest, so `sizes` must come in ascending order.
    // Their notice counts must also differ, as the difference is the divisor below.
    if (sizes.size() >= 2) {
        // Between the two largest sizes, where SQLite's page cache (2 MiB at most) is full
        // already; the log text is the sink's, not the run's: the window's log box holds it too.
        const SizeFigures& lower = sizes[sizes.size() - 2];
        const SizeFigures& upper = sizes.back();
        // Extra bytes over extra notices: going from 10,000 to 100,000 with 1,800,000 bytes more
        // gives 1,800,000 / 90,000 = 20 bytes per notice. What the process needs at both sizes
        // cancels out in the subtraction.
        const auto growth = [&](qint64 upperBytes, qint64 lowerBytes) {
            return double(upperBytes - lowerBytes) / double(upper.notices - lower.notices);
        };
        // Each peak loses the log text of its own size before the two are compared; otherwise run
        // 1 would be charged for the text that grows with every notice.
        const double newGrowth = growth(upper.newPeakBytes - upper.logTextBytes,
                                        lower.newPeakBytes - lower.logTextBytes);
        const double againGrowth = growth(upper.againPeakBytes, lower.againPeakBytes);
        targets << QStringLiteral(
                       "- peak memory from N = %1 to N = %2, per notice more: run 1 %3 bytes "
                       "besides the log text, run 2 %4 bytes (at most 40): %5")
                       .arg(Count(lower.notices), Count(upper.notices))
                       .arg(newGrowth, 0, 'f', 1)
                       .arg(againGrowth, 0, 'f', 1)
                       .arg(Verdict(newGrowth <= 40 && againGrowth <= 40));
    }
    // One verdict covers both formats, so a slow JSON Lines export fails the line even when CSV is
    // fast. It uses the unrounded seconds: 0.996 s prints as "1.00" and is still met.
    if (large != nullptr) {
        const double seconds = double(large->csvExportNs) / 1e9;
        const double jsonSeconds = double(large->jsonExportNs) / 1e9;
        targets << QStringLiteral(
                       "- export of 100,000 rows: CSV %1 s, JSON Lines %2 s (under 1 s): %3")
                       .arg(seconds, 0, 'f', 2)
                       .arg(jsonSeconds, 0, 'f', 2)
                       .arg(Verdict(seconds < 1 && jsonSeconds < 1));
    }
    if (small != nullptr && large != nullptr) {
        // Streamed, the export holds a few rows at a time whatever the count; gathered, 100,000
        // rows would take tens of MiB more than 1,000.
        const qint64 growth = large->exportPeakBytes - small->exportPeakBytes;
        // Both peaks are tested for failure first, because a -1 at the large size would make the
        // growth negative and pass as flat. A peak that really is lower at 100,000 rows counts as
        // met.
        const bool met = small->exportPeakBytes >= 0 && large->exportPeakBytes >= 0 &&
                         growth < 4ll * 1024 * 1024;
        targets << QStringLiteral(
                       "- peak memory of the CSV export: %1 at 100,000 rows, %2 at 1,000 (flat: "
                       "less than 4 MiB apart): %3")
                       .arg(Mebibytes(large->exportPeakBytes), Mebibytes(small->exportPeakBytes),
                            Verdict(met));
    }
    if (large != nullptr) {
        // The allowance moves with the log text: 6 MiB of it makes the bound 70 MiB. Both runs are
        // held to this same sum.
        const qint64 limit = 64ll * 1024 * 1024 + large->logTextBytes;
        // Without the tests against 0, a failed measurement of -1 would lie below the bound and be
        // reported as met.
        const bool met = large->newPeakBytes >= 0 && large->newPeakBytes < limit &&
                         large->againPeakBytes >= 0 && large->againPeakBytes < limit;
        targets << QStringLiteral(
                       "- peak memory at N = 100,000: run 1 %1, run 2 %2 (below 64 MiB + %3 of "
                       "log text = %4): %5")
                       .arg(Mebibytes(large->newPeakBytes), Mebibytes(large->againPeakBytes),
                            Mebibytes(large->logTextBytes), Mebibytes(limit), Verdict(met));
    }
    return targets;
}

}  // namespace

// Each entry of `views` holds one engine at one size; here they are turned so that a row holds one
// figure at one size, with the file and the server in neighbouring columns.
QString ViewReport(const QList<ViewSizeFigures>& views) {
    const QStringList header = {QStringLiteral("Customers window"), QStringLiteral("Customers"),
                                QStringLiteral("Database file"),
                                QStringLiteral("Server, Unix socket"), QStringLiteral("Reps")};
    // Describes one row of the table. The pointer to member lets a single loop read any figure out
    // of ViewFigures, and `bytes` chooses both how the value is printed and the unit that `target`
    // is given in.
    struct Figure {
        const char* name;
        qint64 ViewFigures::*value;
        bool bytes;
        double target;  // at a million customers, in milliseconds or MiB
    };
    // A line added here is enough for a new row and its targets, as both loops below run over this
    // array.
    const Figure figures[] = {
        {"Alt+C to the first rows", &ViewFigures::firstRowsNs, false, 300},
        {"Ctrl+End to the last row", &ViewFigures::lastRowNs, false, 100},
        {"a key in the search to its rows and sums, slowest", &ViewFigures::slowestKeyNs, false,
         150},
        {"the same, median", &ViewFigures::medianKeyNs, false, 150},
        {"resident memory growth over an empty table", &ViewFigures::memoryGrowthBytes, true, 32},
    };
    const auto shown = [](const Figure& figure, qint64 value) {
        return value < 0      ? QStringLiteral("failed")
               : figure.bytes ? Mebibytes(value)
                              : Millis(value);
    };
    // Brings the value into the target's unit before comparing: 250,000,000 ns / 1e6 = 250, within
    // 300. The first test matters because -1 would otherwise lie under every target.
    const auto met = [](const Figure& figure, qint64 value) {
        return value >= 0 &&
               double(value) / (figure.bytes ? 1024.0 * 1024.0 : 1e6) <= figure.target;
    };
    QList<QStringList> rows;
    QStringList targets;
    QList<int> sizes;
    // Collects each customer count once, in the order of first appearance, which becomes the order
    // of the rows.
    for (const ViewSizeFigures& view : views) {
        if (!sizes.contains(view.customers)) {
            sizes << view.customers;
        }
    }
    for (const int customers : sizes) {
        // A pointer left null means that the engine has no entry at this size and gives an empty
        // cell, which is different from "failed", the text for a figure that was tried.
        const ViewSizeFigures* file = nullptr;
        const ViewSizeFigures* server = nullptr;
        // The conditional picks which of the two pointers is assigned. Any engine name other than
        // "file" lands in the server's column, and a later entry for the same engine and size
        // replaces an earlier one.
        for (const ViewSizeFigures& view : views) {
            if (view.customers == customers) {
                (view.engine == QLatin1String("file") ? file : server) = &view;
            }
        }
        // This time lies in ViewSizeFigures and not in ViewFigures, so it has a row of its own
        // outside the loop. Filling the search table happens at the first opening alone, hence one
        // repetition, and it has no target.
        rows << QStringList{QStringLiteral("the first opening, which fills the search table"),
                            Count(customers), file ? Millis(file->searchTableNs) : QString(),
                            server ? Millis(server->searchTableNs) : QString(),
                            QStringLiteral("1")};
        for (const Figure& figure : figures) {
            rows << QStringList{QLatin1String(figure.name), Count(customers),
                                file ? shown(figure, file->figures.*figure.value) : QString(),
                                server ? shown(figure, server->figures.*figure.value) : QString(),
                                QString::number(file ? file->repetitions : 0)};
            // The targets hold for exactly this count; other sizes add rows to the table but no
            // verdicts.
            if (customers == 1000000) {
                for (const ViewSizeFigures* view : {file, server}) {
                    if (view != nullptr) {
                        // A finished line reads "- Alt+C to the first rows at 1,000,000, file:
                        // 250.0 ms (at most 300 ms): met".
                        targets << QStringLiteral("- %1 at 1,000,000, %2: %3 (at most %4 %5): %6")
                                       .arg(QLatin1String(figure.name), view->engine,
                                            shown(figure, view->figures.*figure.value))
                                       .arg(figure.target)
                                       .arg(figure.bytes ? QStringLiteral("MiB")
                                                         : QStringLiteral("ms"),
                                            Verdict(met(figure, view->figures.*figure.value)));
                    }
                }
            }
        }
    }
    QString report = MarkdownTable(header, rows);
    report +=
        QStringLiteral(
            "\nEach figure is driven offscreen through the real windows, in a process of its own, "
            "over a table made in one statement; the server's runs over its Unix socket. Alt+C "
            "counts from the key, the button's pressed look included, to the first rows painted; a "
            "key in the search counts to its rows painted and its count and sums shown, for each "
            "letter of the surname \"%1\" typed in turn. The memory is the growth of the resident "
            "set, at its highest, over the same windows with an empty table.\n")
            .arg(QLatin1String(kSearchedName));
    // Without a size of a million there is nothing to judge, and the heading is left out with the
    // list.
    if (!targets.isEmpty()) {
        report += QStringLiteral("\nTargets:\n") + targets.join(u'\n') + u'\n';
    }
    return report;
}

// The seven headings set the layout that TimeRow, ExportRow, WatchRow and PeakRow fill.
QString Report(const QList<SizeFigures>& sizes, qint64 idlePeakBytes, const QString& dataFolder) {
    const QStringList header = {QStringLiteral("Figure"),   QStringLiteral("N"),
                                QStringLiteral("Median"),   QStringLiteral("Per notice"),
                                QStringLiteral("To limit"), QStringLiteral("To floor"),
                                QStringLiteral("Reps")};
    QString report = QStringLiteral("# PostSW benchmarks\n\n");
    // POSTSW_BUILD_TYPE must expand to a string literal, since QStringLiteral is built at compile
    // time. The folder goes in with the last call of arg, so a percent sign followed by a digit in
    // its path is not taken for a place marker.
    report += QStringLiteral("%1, %2 cores, %3 build, data in %4\n\n")
                  .arg(QDateTime::currentDateTime().toString(Qt::ISODate))
                  .arg(QThread::idealThreadCount())
                  .arg(QStringLiteral(POSTSW_BUILD_TYPE), QDir::toNativeSeparators(dataFolder));
    report += MarkdownTable(header, Rows(sizes));
    report += QStringLiteral(
                  "\nMedian of the repetitions; per notice is the median over N; to limit is the "
                  "median over the limit's median for the same N (for a run where every key is "
                  "taken, the limit's second pass), to floor the same over the floor's. Peak "
                  "memory is the peak "
                  "resident set of a process that makes one run; the same process with its "
                  "store open and no run peaks at %1.\n\nTargets:\n")
                  .arg(Mebibytes(idlePeakBytes));
    report += Targets(sizes).join(u'\n') + u'\n';
    return report;
}

}  // namespace Bench
