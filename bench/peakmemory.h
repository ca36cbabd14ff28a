// Peak memory of a measurement, taken in a child process of its own so that one figure's high
// water mark does not hide the next one's.
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace Bench {

/// The peak resident set of this process so far, in bytes, or -1 where the system does not
/// tell. It counts from this program's start only: the figure that getrusage gives would also
/// hold the parent's peak at the time it started this process.
qint64 OwnPeakBytes();

// What one postsw-bench-run printed.
struct ChildRun {
    qint64 peakBytes = -1;     // its last line; -1 when it failed
    QList<QByteArray> output;  // the lines before it
};

/// Runs postsw-bench-run, from this program's folder, with `arguments` and `input` on its
/// standard input, and waits for it.
ChildRun RunChild(const QStringList& arguments, const QByteArray& input = {});

/// The peak that RunChild(`arguments`) gives.
qint64 ChildPeakBytes(const QStringList& arguments);

}  // namespace Bench
