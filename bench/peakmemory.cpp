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
            const qint64 kilobytes = line.mid(6).trimmed().chopped(2).trimmed().toLongLong(&ok);
            return ok ? kilobytes * 1024 : -1;
        }
    }
    return -1;
}

qint64 ChildPeakBytes(const QStringList& arguments) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/postsw-bench-run"),
                arguments);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        return -1;
    }
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    bool ok = false;
    const qint64 bytes = lines.back().trimmed().toLongLong(&ok);
    return ok ? bytes : -1;
}

}  // namespace Bench
