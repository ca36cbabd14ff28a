// The run log: one entry per notice that was saved or failed, and the sink that shows it.
#pragma once

#include <QString>

namespace Posting {

struct RunLogEntry {
    enum class Outcome { Parsed, Failed };

    Outcome outcome = Outcome::Parsed;
    QString path;    // the notice file's path as the run passed it to the parser
    QString reason;  // why a notice failed; empty for a saved one

    /// The line shown in the run log, without its line end.
    QString line() const;
};

// Where a posting run writes its log: the main window's log box or the command line.
class RunLogSink {
public:
    virtual ~RunLogSink() = default;
    virtual void append(const RunLogEntry& entry) = 0;
};

}  // namespace Posting
