#include "posting/postingrun.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <vector>

#include "posting/customerstore.h"
#include "posting/noticeparser.h"
#include "posting/numberreader.h"
#include "posting/workfile.h"

namespace Posting {
namespace {

// Notices per commit: few enough that another program waiting for the database gets its turn
// within a fraction of a second, many enough that commits cost little of the run.
constexpr int kNoticesPerBatch = 500;

// Holds the log entries of the notices since the last commit. A "Parsed" entry may only be
// shown once its row is in the database file; if the commit fails, it becomes a failure.
class BatchLog final : public RunLogSink {
public:
    BatchLog(RunLogSink& log, qint64& failures) : log_(log), failures_(failures) {}

    void append(const RunLogEntry& entry) override { pending_.push_back(entry); }

    void release(const StoreStatus& commit) {
        for (RunLogEntry& entry : pending_) {
            if (!commit.ok() && entry.outcome == RunLogEntry::Outcome::Parsed) {
                entry.outcome = RunLogEntry::Outcome::Failed;
                entry.reason = QStringLiteral("the row was not committed: ") + commit.describe();
            }
            if (entry.outcome == RunLogEntry::Outcome::Failed) {
                ++failures_;
            }
            log_.append(entry);
        }
        pending_.clear();
    }

private:
    RunLogSink& log_;
    qint64& failures_;
    std::vector<RunLogEntry> pending_;
};

qint64 RowCount(CustomerStore* store) {
    return store == nullptr ? 0 : store->rowCount().value_or(0);
}

QString InFolder(const QString& folder, const QString& name) {
    const QString native = QDir::toNativeSeparators(folder);
    return native.endsWith(QDir::separator()) ? native + name : native + QDir::separator() + name;
}

// The names of the folder's notice files, in name order ignoring case as QDir sorts them. Only
// the names are kept: a full listing holds on to a kilobyte of file details per file, which
// makes a folder of a hundred thousand notices cost a hundred megabytes.
QStringList NoticeNames(const QString& folder) {
    struct Entry {
        QString key;
        QString name;
    };
    std::vector<Entry> entries;
    QDirIterator it(folder, {QStringLiteral("*.plx")}, QDir::Files);
    while (it.hasNext()) {
        it.next();
        QString name = it.fileName();
        QString key = name.toLower();
        entries.push_back({std::move(key), std::move(name)});
    }
    // Names that differ in case only come in a fixed order, not in the sort's.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int order = a.key.compare(b.key);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    QStringList names;
    names.reserve(qsizetype(entries.size()));
    for (Entry& entry : entries) {
        names.push_back(std::move(entry.name));
    }
    return names;
}

}  // namespace

QString RunSummary::text() const {
    return QStringLiteral("Processed %1 new customers : %2 total customers")
        .arg(newCustomers())
        .arg(countAfter);
}

QString CustomerDatabasePath(const QString& programFolder) {
    return InFolder(programFolder, QStringLiteral("tavik.mdb"));
}

QString WorkFilePath(const QString& programFolder) {
    return InFolder(programFolder, QStringLiteral("cis2db.txt"));
}

RunSummary PostFolder(const QString& folder, CustomerStore* store, const QString& programFolder,
                      RunLogSink& log) {
    RunSummary summary;
    const QFileInfo folderInfo(folder);
    summary.folderListed = folderInfo.isDir() && folderInfo.isReadable();
    const QStringList names = summary.folderListed ? NoticeNames(folder) : QStringList();

    summary.countBefore = RowCount(store);
    WorkFile workFile(WorkFilePath(programFolder));
    const NumberReader numbers;
    BatchLog batchLog(log, summary.failures);
    const ParseSetup setup{store, workFile, numbers, batchLog};
    for (qsizetype first = 0; first < names.size(); first += kNoticesPerBatch) {
        // A batch that cannot begin (the database locked past the busy timeout) fails each of
        // its saves with that reason, so its notices get the failure line.
        if (store != nullptr) {
            store->beginBatch();
        }
        const qsizetype end = std::min(names.size(), first + kNoticesPerBatch);
        for (qsizetype i = first; i < end; ++i) {
            ParseNoticeFile(InFolder(folder, names[i]), setup);
        }
        batchLog.release(store != nullptr ? store->commitBatch() : StoreStatus::success());
    }
    workFile.remove();
    summary.countAfter = RowCount(store);
    return summary;
}

}  // namespace Posting
