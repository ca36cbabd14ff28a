/*
 * Reads this process's own peak from /proc, and runs the helper program to get the peak of a
 * separate process. The helper prints its figure as the last line, which RunChild splits from the
 * rest.
 */
#include "peakmemory.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

namespace Bench {

qint64 OwnPeakBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return -1;
    }
    // "VmHWM:     13712 kB": the high water mark of this process image's resident set.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            bool ok = false;
            // Cuts off the label and the unit: "13712 kB" leaves 13712, which gives 14041088
            // bytes.
            const qint64 kilobytes = line.mid(6).trimmed().chopped(2).trimmed().toLongLong(&ok);
            return ok ? kilobytes * 1024 : -1;
        }
    }
    return -1;
}

ChildRun RunChild(const QStringList& arguments, const QByteArray& input) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/postsw-bench-run"),
                arguments);
    child.write(input);
    // The closed channel is the child's end of input; without it, a child that reads to the end
    // would wait forever, and so would the unlimited wait below.
    child.closeWriteChannel();
    ChildRun run;
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        return run;
    }
    run.output = child.readAllStandardOutput().trimmed().split('\n');
    bool ok = false;
    // Splitting empty output still gives one empty element, so there is a last line to take; it
    // fails to parse and gives -1.
    const qint64 bytes = run.output.takeLast().trimmed().toLongLong(&ok);
    run.peakBytes = ok ? bytes : -1;
    return run;
}

qint64 ChildPeakBytes(const QStringList& arguments) {
    return RunChild(arguments).peakBytes;
}

}  // namespace Bench
