// The posting run: every notice of a source posted in order, in batches, with the counts after.
// The main window and the command line both post through it.
#pragma once

#include <QString>
#include <QtGlobal>

#include "customer/storeresult.h"
#include "posting/runlog.h"

namespace Customer {
class CustomerStore;
}

namespace Posting {

class NoticeSource;

struct RunSummary {
    bool dryRun = false;   // nothing was saved; the counts tell what a run would do
    bool stopped = false;  // stopped on request, or by a source that was lost, before the last
                           // notice: the counts are of the notices before it
    qint64 listed = 0;     // the notices of the source: the notice files the run found
    // Every listed notice has one of these four outcomes, so they add up to `listed`.
    qint64 saved = 0;       // rows this run added: its saves whose commit succeeded
    qint64 duplicates = 0;  // notices whose key was in the table already or earlier in the run
    qint64 failures = 0;    // notices that got the failure line
    qint64 notNotices = 0;  // files without the notice header, empty or gone
    // The rows in the table after the run, or why they could not be counted.
    Customer::StoreResult<qint64> countAfter = qint64(0);

    /// This run's own rows, whatever other programs add to the table at the same time.
    qint64 newCustomers() const { return saved; }
    /// M of the summary line: the rows after the run, 0 when they could not be counted.
    qint64 totalCustomers() const { return countAfter.value_or(0); }
    /// "Processed N new customers : M total customers", or for a dry run
    /// "Dry run: N new customers : M total customers"
    QString text() const;
    /// Why M could not be counted, as a line for a person: a run whose total is not known did
    /// not end well, although the summary line shows 0 for it. Empty when it was counted, or
    /// when the store was not open, which is told on its own.
    QString countFailure() const;
    /// Takes in a later run's counts, as a watch sums its batches: the counts add up, the table's
    /// count is the later one's, and a stop in either stops the whole.
    void add(const RunSummary& later);
};

// Whoever watches a long run: the window's progress dialog or the command line's progress line.
// The run calls it from its own thread, after every file.
class RunProgress {
public:
    virtual ~RunProgress() = default;
    /// `done` of the `listed` files have been through the parser (not yet all committed).
    virtual void advanced(qint64 done, qint64 listed) = 0;
    /// Once this says true, the run commits what it saved so far and ends.
    virtual bool stopRequested() = 0;
};

// How a run goes; the defaults are the run the window makes.
struct PostOptions {
    /// Reads and checks every notice against the store as a run would, and ends each batch with
    /// a trial commit instead, so that nothing is saved. A key that an earlier batch of the dry
    /// run would have added counts as a duplicate, as it would in a run.
    bool dryRun = false;
    /// Told of every file done and asked whether to stop; none for a run nobody watches.
    RunProgress* progress = nullptr;
};

/// The path of the parser's work file in `workFolder`.
QString WorkFilePath(const QString& workFolder);

/// Posts every notice of `source`, in its order, into `store`, a store that is not open
/// included. Writes one log entry per notice to `log`, in order, each once its batch is
/// committed, tells the source after each batch what became of its notices, and deletes the
/// work file in `workFolder` at the end.
RunSummary PostNotices(NoticeSource& source, Customer::CustomerStore& store,
                       const QString& workFolder, RunLogSink& log, const PostOptions& options = {});

/// Posts the notice files of `folder` (a FolderSource).
RunSummary PostFolder(const QString& folder, Customer::CustomerStore& store,
                      const QString& workFolder, RunLogSink& log, const PostOptions& options = {});

}  // namespace Posting
