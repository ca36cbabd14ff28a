// SIGINT and SIGTERM as a request to stop: a run ends after the notice in hand, commits what it
// saved, and the program exits with the status a shell expects of a program the signal ended.
// A second signal while the program stops ends it at once.
#pragma once

#include <QString>

namespace Cli {

// The handlers are the process's own, so one SignalStop lives at a time.
class SignalStop {
public:
    /// Installs the handlers.
    SignalStop();
    /// Puts the handlers back that were there before.
    ~SignalStop();
    SignalStop(const SignalStop&) = delete;
    SignalStop& operator=(const SignalStop&) = delete;

    bool requested() const;
    /// 128 plus the signal's number: 130 after SIGINT, 143 after SIGTERM. Only once requested.
    int exitStatus() const;
    /// "SIGINT" or "SIGTERM".
    QString signalName() const;
};

}  // namespace Cli
