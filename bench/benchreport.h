// The bench's report: its one table, the targets it is read against, and the machine it ran on.
#pragma once

#include <QList>
#include <QString>

#include "customersview.h"

namespace Bench {

/// Whether the run over `notices` is also made through the window.
inline bool MeasuresWindowRun(int notices) {
    return notices == 10000 || notices == 100000;
}
inline constexpr int kServerNotices = 10000;  // the size whose runs are also made on a server
inline constexpr int kColdNotices = 10000;    // the size whose run 1 is also made from the disk
inline constexpr int kWatchNotices = 100000;  // the size of the folder that a watch is given to

// The medians for one folder size, in nanoseconds, and the peaks in bytes (-1: failed).
struct SizeFigures {
    int notices = 0;
    int repetitions = 0;
    qint64 limitNs = 0;       // the limit into a new database
    qint64 limitAgainNs = 0;  // the limit again, every key taken
    qint64 floorNs = 0;
    qint64 newRunNs = 0;
    qint64 dryRunNs = 0;  // the same folder as run 1, as a dry run
    qint64 againRunNs = 0;
    qint64 windowRunNs = -1;         // -1: not measured at this size
    bool windowDialogShown = false;  // the progress dialog came up in every window run
    qint64 serverNewRunNs = -1;
    qint64 serverAgainRunNs = -1;
    // The same through pgbouncer in transaction mode, over TCP on the loopback.
    qint64 poolerNewRunNs = -1;
    qint64 poolerAgainRunNs = -1;
    // Run 1 on the Unix socket into a table whose check refuses about one row in 500.
    qint64 refusingRunNs = -1;
    qint64 coldRunNs = -1;  // run 1 with the notices out of the page cache
    qint64 newPeakBytes = -1;
    qint64 againPeakBytes = -1;
    qint64 logTextBytes = 0;
    // `postsw-cli export` of the N customers of run 1, into a file.
    qint64 csvExportNs = 0;
    qint64 jsonExportNs = 0;
    qint64 exportPeakBytes = -1;  // of the CSV export
    // `postsw-cli watch` over the folder of N posted notices, given new ones one at a time: the
    // median delay from an arrival to its line, and the watch's processor time per arrival.
    qint64 watchDelayNs = -1;  // -1: not measured at this size
    qint64 watchCpuNs = -1;
};

// The Customers window over `customers` rows on one engine: the medians of the repetitions of
// each figure of ViewFigures.
struct ViewSizeFigures {
    QString engine;  // "file" or "server"
    int customers = 0;
    int repetitions = 0;
    qint64 searchTableNs = -1;  // the first opening, which made and filled the search table
    ViewFigures figures;
};

/// The Customers window's table and its targets, in Markdown.
QString ViewReport(const QList<ViewSizeFigures>& views);

/// The whole report in Markdown. `idlePeakBytes` is the peak of a process that opens the store
/// and makes no run, which every run's peak starts from; `dataFolder` is where the notices were.
QString Report(const QList<SizeFigures>& sizes, qint64 idlePeakBytes, const QString& dataFolder);

}  // namespace Bench
