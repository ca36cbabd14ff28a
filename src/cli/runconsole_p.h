// What `post` and `watch` show of a posting run: each committed batch's lines on stdout, sent
// before the next batch begins; the progress line on stderr between them; and once the run has
// ended, the summary and the counts. It hands a stop signal on to the run, and stops it as well
// once stdout cannot be written.
#pragma once

#include <memory>

#include "cli/console_p.h"
#include "cli/progressline_p.h"
#include "cli/runoutput_p.h"
#include "cli/signalstop_p.h"
#include "posting/postingrun.h"

namespace Cli {

// How the lines name what a run goes through.
struct SourceNouns {
    QString items = QStringLiteral("files");       // "43 files: ..."
    QString whole = QStringLiteral("the folder");  // "posting the folder again posts the rest"
};

class RunConsole final : public Posting::RunLogSink, public Posting::RunProgress {
public:
    RunConsole(const Console& console, RunOutput& output, ProgressLine::Show show,
               const SignalStop& stop, const SourceNouns& nouns = {});

    void append(const Posting::RunLogEntry& entry) override;
    void passOver(const Posting::RunLogEntry& entry) override;
    void batchEnded() override;

    void advanced(qint64 done, qint64 listed) override;
    bool stopRequested() override;

    /// The summary on stdout; on stderr a note of the signal that stopped the run, if one did,
    /// and the counts.
    void finish(const Posting::RunSummary& summary);

private:
    const Console& console_;
    RunOutput& output_;
    ProgressLine progress_;
    const SignalStop& stop_;
    SourceNouns nouns_;
};

/// The run's lines as `--json` asks: JSON Lines, or the text lines of the run log.
std::unique_ptr<RunOutput> MakeRunOutput(const Console& console, bool json, bool dryRun);

}  // namespace Cli
