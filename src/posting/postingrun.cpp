#include "posting/postingrun.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "customer/customerstore.h"
#include "posting/batch_p.h"
#include "posting/noticelist_p.h"
#include "posting/noticeposting_p.h"
#include "posting/numberreader_p.h"
#include "posting/readahead_p.h"
#include "posting/workfile_p.h"

namespace Posting {
namespace {

// Notices per commit: few enough that another program waiting for the database gets its turn
// within a fraction of a second, many enough that commits cost little of the run.
constexpr int kNoticesPerBatch = 500;

QString InFolder(const QString& folder, const QString& name) {
    const QString native = QDir::toNativeSeparators(folder);
    return native.endsWith(QDir::separator()) ? native + name : native + QDir::separator() + name;
}

RunSummary PostSortedNames(const QString& folder, const NoticeList& names,
                           Customer::CustomerStore& store, const QString& workFolder,
                           RunLogSink& log, const PostOptions& options) {
    RunSummary summary;
    summary.dryRun = options.dryRun;
    const QFileInfo folderInfo(folder);
    summary.folderListed = folderInfo.isDir() && folderInfo.isReadable();
    summary.listed = names.size();

    WorkFile workFile(WorkFilePath(workFolder));
    const NumberReader numbers;
    BatchLog batchLog(log, summary);
    BatchGuard batch(store, batchLog, options.dryRun);
    const PostSetup setup{batch, workFile, batchLog};
    RunProgress* const progress = options.progress;
    if (progress) {
        progress->advanced(0, summary.listed);
    }
    ReadAhead files(InFolder(folder, QString()), names, numbers);
    for (qsizetype first = 0; first < names.size() && !summary.stopped; first += kNoticesPerBatch) {
        batch.begin();
        const qsizetype end = std::min(names.size(), first + kNoticesPerBatch);
        for (qsizetype i = first; i < end; ++i) {
            if (names.decodable(i)) {
                const ReadAhead::File& file = files.take(i);
                PostNotice(file.path, file.notice, setup);
            } else {
                batchLog.append({RunLogEntry::Outcome::Failed, InFolder(folder, names.name(i)),
                                 QStringLiteral("the file name is not valid UTF-8; rename the file "
                                                "to post it"),
                                 std::nullopt});
            }
            if (progress) {
                progress->advanced(i + 1, summary.listed);
                if (i + 1 < names.size() && progress->stopRequested()) {
                    summary.stopped = true;
                    break;
                }
            }
        }
        batch.commit();
    }
    workFile.remove();
    // A dry run's rows were never kept, so the table holds them only in the count.
    summary.countAfter =
        store.rowCount().value_or(0) + (options.dryRun ? summary.newCustomers() : 0);
    return summary;
}

}  // namespace

QString RunSummary::text() const {
    return (dryRun ? QStringLiteral("Dry run: %1 new customers : %2 total customers")
                   : QStringLiteral("Processed %1 new customers : %2 total customers"))
        .arg(newCustomers())
        .arg(countAfter);
}

void RunSummary::add(const RunSummary& later) {
    listed += later.listed;
    saved += later.saved;
    duplicates += later.duplicates;
    failures += later.failures;
    notNotices += later.notNotices;
    countAfter = later.countAfter;
    stopped = stopped || later.stopped;
}

QString WorkFilePath(const QString& workFolder) {
    return InFolder(workFolder, QStringLiteral("cis2db.txt"));
}

QList<ListedName> NoticeFileNames(const QString& folder) {
    return NoticeList::Of(folder).listedNames();
}

RunSummary PostFolder(const QString& folder, Customer::CustomerStore& store,
                      const QString& workFolder, RunLogSink& log, const PostOptions& options) {
    return PostSortedNames(folder, NoticeList::Of(folder), store, workFolder, log, options);
}

RunSummary PostFiles(const QString& folder, const QList<ListedName>& names,
                     Customer::CustomerStore& store, const QString& workFolder, RunLogSink& log,
                     const PostOptions& options) {
    return PostSortedNames(folder, NoticeList::Of(names), store, workFolder, log, options);
}

}  // namespace Posting
