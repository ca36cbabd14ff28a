/*
 * Starts the command line's watch as a child process, waits until it has posted the folder's
 * existing notices, then moves new ones in singly and times each until its output line appears.
 * The child's processor time is read from /proc before the first arrival and after the last, so
 * the initial posting is left out. The figures mean something only when `posted` is true.
 */
#include "watchbench.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "noticegenerator.h"
#include "store/databaselocation.h"

namespace Bench {
namespace {

// The processor time that process `pid` has used so far, user and system, from /proc; -1 where
// there is none.
qint64 ProcessorNs(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1;
    }
    // The command's name in parentheses may hold blanks; the fields counted from after it.
    const QByteArray line = stat.readAll();
    // The last parenthesis is taken because the name may itself hold one. Skipping two characters
    // makes the state, field 3 of the line, index 0, so fields 14 and 15 are at 11 and 12.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) {
        return -1;
    }
    const qint64 ticks = fields[11].toLongLong() + fields[12].toLongLong();  // utime, stime
    // With 100 ticks a second, 250 ticks give 2,500,000,000 ns; the finest step is then 10 ms, or
    // 0.5 ms per arrival over 20 arrivals.
    return ticks * 1000000000 / ::sysconf(_SC_CLK_TCK);
}

// Reads the watch's stdout until it holds `text`; false after a minute.
bool WaitForOut(QProcess& watch, QByteArray& out, const QByteArray& text) {
    QElapsedTimer clock;
    clock.start();
    while (!out.contains(text)) {
        // A watch that has exited also ends the wait, without using up the minute.
        if (clock.elapsed() > 60000 || watch.state() == QProcess::NotRunning) {
            return false;
        }
        // The short wait only paces the loop; what was read is added to `out`, so a text split
        // over two reads is still found.
        watch.waitForReadyRead(5);
        out += watch.readAllStandardOutput();
    }
    return true;
}

}  // namespace

WatchResult TimeWatchArrivals(const QString& folder, int notices, const QString& programFolder) {
    WatchResult result;
    QProcess watch;
    watch.setStandardErrorFile(QProcess::nullDevice());  // its counts lines
    watch.start(QCoreApplication::applicationDirPath() + QStringLiteral("/postsw-cli"),
                {QStringLiteral("watch"), QStringLiteral("--quiet"), QStringLiteral("--settle"),
                 QString::number(kWatchSettleMs), QStringLiteral("--database"),
                 Store::DefaultDatabasePath(programFolder), folder});
    QByteArray out;
    if (!watch.waitForStarted() ||
        !WaitForOut(watch, out,
                    QStringLiteral("Processed %1 new customers").arg(notices).toUtf8())) {
        return result;
    }
    out.clear();
    // Written beside the folder and moved in whole, as a mail filter delivers.
    const QString staging = folder + QStringLiteral(".arrivals");
    QDir().mkpath(staging);
    std::vector<qint64> delays;
    const qint64 cpuBefore = ProcessorNs(watch.processId());
    result.posted = true;
    for (int i = 0; i < kWatchArrivals && result.posted; ++i) {
        // Numbering goes on from the notices already there: with 1000 of them, the arrivals are
        // 1000 to 1019.
        const int index = notices + i;
        const QString name = NoticeFileName(index);
        QFile file(staging + u'/' + name);
        result.posted = file.open(QIODevice::WriteOnly) &&
                        file.write(NoticeBytes(index)) == NoticeBytes(index).size();
        file.close();
        // The watch's line is matched against this exact spelling of the path.
        const QString arrived = folder + u'/' + name;
        QElapsedTimer delay;
        // Started after the file is written, so the delay covers the move and the watch's work but
        // not the writing.
        delay.start();
        result.posted = result.posted && QFile::rename(file.fileName(), arrived) &&
                        WaitForOut(watch, out, ("Parsed " + arrived + " ! ! !").toUtf8());
        // Recorded even when the arrival failed, so `delays` has at least one entry when the
        // median is taken.
        delays.push_back(delay.nsecsElapsed());
        out.clear();
    }
    // Read while the watch still runs, because its /proc entry goes away once it has ended and
    // been waited for.
    const qint64 cpuAfter = ProcessorNs(watch.processId());
    watch.terminate();
    watch.waitForFinished();
    // Goes over all the names even after an early stop; removing a file that never arrived just
    // returns false.
    for (int i = 0; i < kWatchArrivals; ++i) {
        QFile::remove(folder + u'/' + NoticeFileName(notices + i));
    }
    QDir(staging).removeRecursively();
    std::sort(delays.begin(), delays.end());
    result.posted = result.posted && cpuBefore >= 0 && cpuAfter >= 0;
    // With 20 delays this is index 10, the upper of the two middle values.
    result.medianDelayNs = delays[delays.size() / 2];
    result.cpuPerArrivalNs = (cpuAfter - cpuBefore) / kWatchArrivals;
    return result;
}

}  // namespace Bench
