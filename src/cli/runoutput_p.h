// What `post` prints while a run goes and once it has ended: the text lines or JSON Lines.
#pragma once

#include "posting/postingrun.h"
#include "posting/runlog.h"

namespace Cli {

class RunOutput : public Posting::RunLogSink {
public:
    /// Called once, after the last entry of the run.
    virtual void finish(const Posting::RunSummary& summary) = 0;
};

}  // namespace Cli
