/*
 * Drives a posting run from a source of notices to the final count. PostNotices takes prepared
 * notices from ReadAhead in index order, hands each to PostNotice, and begins and commits a batch
 * around every 500 of them. The BatchLog and the summary are shared by all batches, and setting
 * `stopped` ends the run after the current batch's commit. PostFolder is the same run over a
 * folder, and add() joins the summaries of several runs.
 */
#include "posting/postingrun.h"

#include <algorithm>

#include "customer/customerstore.h"
#include "posting/batch_p.h"
#include "posting/foldersource.h"
#include "posting/noticeposting_p.h"
#include "posting/numberreader_p.h"
#include "posting/readahead_p.h"
#include "posting/workfile_p.h"

namespace Posting {
namespace {

// Notices per commit: few enough that another program waiting for the database gets its turn
// within a fraction of a second, many enough that commits cost little of the run.
constexpr int kNoticesPerBatch = 500;

}  // namespace

RunSummary PostNotices(NoticeSource& source, Customer::CustomerStore& store,
                       const QString& workFolder, RunLogSink& log, const PostOptions& options) {
    RunSummary summary;
    summary.dryRun = options.dryRun;
    summary.listed = source.size();

    WorkFile workFile(WorkFilePath(workFolder));
    const NumberReader numbers;
    // A dry run passes no source, so there is none to be told that its notices are settled.
    BatchLog batchLog(log, summary, options.dryRun ? nullptr : &source);
    BatchGuard batch(store, batchLog, options.dryRun);
    const PostSetup setup{batch, workFile, batchLog};
    RunProgress* const progress = options.progress;
    if (progress) {
        progress->advanced(0, summary.listed);
    }
    // Declared after `numbers` so that it is destroyed first: its destructor joins the reader
    // threads, which still use `numbers` and the source.
    ReadAhead notices(source, numbers);
    // With 1200 notices the batches hold 500, 500 and 200. An empty source begins no batch and
    // goes straight to the count.
    for (qsizetype first = 0; first < summary.listed && !summary.stopped;
         first += kNoticesPerBatch) {
        batch.begin();
        const qsizetype end = std::min(summary.listed, first + kNoticesPerBatch);
        for (qsizetype i = first; i < end; ++i) {
            // The reference points into a slot that the readers fill again after the next take(),
            // so the notice must be posted before then.
            const PreparedNotice& notice = notices.take(i);
            // The lost notice is neither posted nor counted. The break leaves only the inner loop,
            // so the notices before it still reach the commit below.
            if (notice.read.sourceLost) {
                summary.stopped = true;
                break;
            }
            PostNotice(notice, setup);
            if (progress) {
                progress->advanced(i + 1, summary.listed);
                // No stop is asked for after the last notice, since a run that has done everything
                // should not be reported as stopped.
                if (i + 1 < summary.listed && progress->stopRequested()) {
                    summary.stopped = true;
                    break;
                }
            }
        }
        batch.commit();
    }
    workFile.remove();
    // A dry run's rows were never kept, so the table holds them only in the count.
    const Customer::StoreResult<qint64> count = store.rowCount();
    // With 100 rows in the table and 3 new ones in a dry run the total is 103. A failed count is
    // passed on as it is, so that countFailure() can tell why.
    summary.countAfter =
        count
            ? Customer::StoreResult<qint64>(*count + (options.dryRun ? summary.newCustomers() : 0))
            : count;
    return summary;
}

QString RunSummary::text() const {
    return (dryRun ? QStringLiteral("Dry run: %1 new customers : %2 total customers")
                   : QStringLiteral("Processed %1 new customers : %2 total customers"))
        .arg(newCustomers())
        .arg(totalCustomers());
}

QString RunSummary::countFailure() const {
    if (countAfter || countAfter.error().error == Customer::StoreError::NotOpen) {
        return {};
    }
    return Customer::UncountedTotal(countAfter.error());
}

void RunSummary::add(const RunSummary& later) {
    listed += later.listed;
    saved += later.saved;
    duplicates += later.duplicates;
    failures += later.failures;
    notNotices += later.notNotices;
    // Each count covers the whole table, so the later one replaces the earlier: 50 and then 53
    // gives 53, not 103. A later count that failed replaces a good one too.
    countAfter = later.countAfter;
    stopped = stopped || later.stopped;
}

QString WorkFilePath(const QString& workFolder) {
    return PathInFolder(workFolder, QStringLiteral("cis2db.txt"));
}

RunSummary PostFolder(const QString& folder, Customer::CustomerStore& store,
                      const QString& workFolder, RunLogSink& log, const PostOptions& options) {
    // The source lives on this stack frame, which is enough because PostNotices joins its reader
    // threads before it returns.
    FolderSource source(folder);
    return PostNotices(source, store, workFolder, log, options);
}

}  // namespace Posting
