// Peak memory of a measurement, taken in a child process of its own so that one figure's high
// water mark does not hide the next one's.
#pragma once

#include <QStringList>

namespace Bench {

/// The peak resident set of this process so far, in bytes, or -1 where the system does not
/// tell. It counts from this program's start only: the figure that getrusage gives would also
/// hold the parent's peak at the time it started this process.
qint64 OwnPeakBytes();

/// Runs postsw-bench-run, from this program's folder, with `arguments` and waits for it. Gives
/// the peak it prints on its last line of output, or -1 when it fails.
qint64 ChildPeakBytes(const QStringList& arguments);

}  // namespace Bench
