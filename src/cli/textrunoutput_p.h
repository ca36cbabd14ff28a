// The run log as the window shows it, one line per saved or failed notice, then the summary,
// on stdout; the reason of each failure on stderr. Escaped: a notice's name may hold line ends
// or terminal escapes.
#pragma once

#include "cli/console_p.h"
#include "cli/runoutput_p.h"

namespace Cli {

class TextRunOutput final : public RunOutput {
public:
    explicit TextRunOutput(const Console& console) : console_(console) {}

    void append(const Posting::RunLogEntry& entry) override;
    void finish(const Posting::RunSummary& summary) override;

private:
    const Console& console_;
};

}  // namespace Cli
