// Where postsw-cli writes, and the exit statuses it ends with.
#pragma once

#include <QString>
#include <QTextStream>

namespace Posting {
struct RunLogEntry;
}

namespace Cli {

constexpr int kExitOk = 0;
constexpr int kExitSomeFailed = 1;
/// Nothing was done: a usage error, or a folder, a database or a file that the command could
/// not open or make.
constexpr int kExitNothingDone = 2;

struct Console {
    QTextStream& out;
    QTextStream& err;

    /// A message of the program's own on stderr; paths and reasons in it may hold any character,
    /// so control characters are escaped.
    void report(const QString& message) const;
    /// The path and reason of a failed notice on stderr, escaped the same way.
    void reportFailure(const Posting::RunLogEntry& entry) const;
    /// Whether a write to stdout has failed (a full disk, a closed stdout); the first time it
    /// finds so, it says why on stderr. A broken pipe never gets here: it ends the program.
    bool outputFailed() const;

    mutable bool outputFailureSaid = false;
};

}  // namespace Cli
