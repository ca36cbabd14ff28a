/*
 * Writes the program's messages to stderr with control characters escaped, and turns a failed
 * stdout into one explanation there while each further check still returns true.
 */
#include "cli/console_p.h"

#include <QIODevice>

#include "posting/runlog.h"
#include "textutil/controlchars.h"

namespace Cli {

void Console::report(const QString& message) const {
    err << "postsw-cli: " << TextUtil::EscapeControlChars(message) << Qt::endl;
}

void Console::reportFailure(const Posting::RunLogEntry& entry) const {
    err << TextUtil::EscapeControlChars(entry.name + QStringLiteral(": ") + entry.reason)
        << Qt::endl;
}

bool Console::outputFailed() const {
    if (out.status() == QTextStream::Ok) {
        return false;
    }
    if (!outputFailureSaid) {
        // The stream's status stays bad, so without this flag each later check would report the
        // same failure again.
        outputFailureSaid = true;
        const QIODevice* const device = out.device();
        report(QStringLiteral("cannot write the output: ") +
               (device != nullptr ? device->errorString() : QStringLiteral("the write failed")));
    }
    return true;
}

}  // namespace Cli
