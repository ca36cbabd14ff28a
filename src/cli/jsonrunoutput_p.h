// The run as JSON Lines on stdout: one object per listed file, in listing order, then the
// summary; the reason of each failure on stderr as well. The README lists the fields.
#pragma once

#include "cli/console_p.h"
#include "cli/runoutput_p.h"

namespace Cli {

class JsonRunOutput final : public RunOutput {
public:
    JsonRunOutput(const Console& console, bool dryRun) : console_(console), dryRun_(dryRun) {}

    void append(const Posting::RunLogEntry& entry) override;
    void passOver(const Posting::RunLogEntry& entry) override;
    void finish(const Posting::RunSummary& summary) override;

private:
    QLatin1StringView outcomeName(Posting::RunLogEntry::Outcome outcome) const;
    void write(const Posting::RunLogEntry& entry);

    const Console& console_;
    bool dryRun_;
    QString line_;  // reused, so that a run of many files does not allocate a line for each
};

}  // namespace Cli
