/*
 * Keeps a run's lines and its progress line from running into each other on a terminal. Each entry
 * first clears the progress line and then goes to the RunOutput, which decides between text and
 * JSON; the end of a batch brings the line back. finish() comes after the last entry and writes
 * the counts to stderr in either format.
 */
#include "cli/runconsole_p.h"

#include "cli/jsonrunoutput_p.h"
#include "cli/textrunoutput_p.h"

namespace Cli {
namespace {

// The last line of every run on stderr: every file (or message) by its outcome.
QString CountsLine(const Posting::RunSummary& summary, const QString& items) {
    // What was dealt with is the sum of the four outcomes. A run stopped after 5 saved, 1
    // duplicate and 1 other file of 43 begins "7 of 43 files: 5 saved"; a run that was not stopped
    // gives the listed number alone.
    const qint64 done = summary.saved + summary.duplicates + summary.failures + summary.notNotices;
    const QString files =
        summary.stopped ? QStringLiteral("%1 of %2 %3").arg(done).arg(summary.listed).arg(items)
                        : QStringLiteral("%1 %2").arg(summary.listed).arg(items);
    return QStringLiteral("%1: %2 %3, %4 duplicate, %5 failed, %6 not a notice")
        .arg(files)
        .arg(summary.saved)
        .arg(summary.dryRun ? QLatin1String("would be saved") : QLatin1String("saved"))
        .arg(summary.duplicates)
        .arg(summary.failures)
        .arg(summary.notNotices);
}

}  // namespace

RunConsole::RunConsole(const Console& console, RunOutput& output, ProgressLine::Show show,
                       const SignalStop& stop, const SourceNouns& nouns)
    : console_(console),
      output_(output),
      progress_(console.err, show, nouns.items),
      stop_(stop),
      nouns_(nouns) {}

void RunConsole::append(const Posting::RunLogEntry& entry) {
    progress_.clear();
    output_.append(entry);
}

void RunConsole::passOver(const Posting::RunLogEntry& entry) {
    progress_.clear();
    output_.passOver(entry);
}

void RunConsole::batchEnded() {
    // Flushed before the progress line returns; entries still in the buffer could otherwise come
    // out on top of it.
    console_.out.flush();
    progress_.restore();
}

void RunConsole::advanced(qint64 done, qint64 listed) {
    progress_.update(done, listed);
}

bool RunConsole::stopRequested() {
    // Nobody would learn what a run whose lines cannot be written went on to post.
    return stop_.requested() || console_.outputFailed();
}

void RunConsole::finish(const Posting::RunSummary& summary) {
    progress_.clear();
    output_.finish(summary);
    if (const QString uncounted = summary.countFailure(); !uncounted.isEmpty()) {
        console_.report(uncounted);
    }
    // A run also stops when stdout fails, and then there is no signal to name.
    if (summary.stopped && stop_.requested()) {
        console_.report(QStringLiteral("stopped by %1; posting %2 again posts the rest")
                            .arg(stop_.signalName(), nouns_.whole));
    }
    console_.err << CountsLine(summary, nouns_.items) << Qt::endl;
}

std::unique_ptr<RunOutput> MakeRunOutput(const Console& console, bool json, bool dryRun) {
    if (json) {
        return std::make_unique<JsonRunOutput>(console, dryRun);
    }
    return std::make_unique<TextRunOutput>(console);
}

}  // namespace Cli
