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
// shown once its row is in the database; if the commit fails, it becomes a failure, and if the
// commit finds its key taken after all, it is dropped like any duplicate.
class BatchLog final : public RunLogSink {
public:
    BatchLog(RunLogSink& log, RunSummary& summary) : log_(log), summary_(summary) {}

    void append(const RunLogEntry& entry) override { pending_.push_back(entry); }

    void release(const BatchResult& commit) {
        size_t save = 0;
        for (RunLogEntry& entry : pending_) {
            if (entry.outcome == RunLogEntry::Outcome::Parsed) {
                const bool added = save < commit.added.size() && commit.added[save];
                ++save;
                if (!commit.status.ok()) {
                    entry.outcome = RunLogEntry::Outcome::Failed;
                    entry.reason =
                        QStringLiteral("the row was not committed: ") + commit.status.describe();
                } else if (!added) {
                    continue;
                }
            }
            if (entry.outcome == RunLogEntry::Outcome::Failed) {
                ++summary_.failures;
            } else {
                ++summary_.saved;
            }
            log_.append(entry);
        }
        pending_.clear();
    }

private:
    RunLogSink& log_;
    RunSummary& summary_;
    std::vector<RunLogEntry> pending_;
};

// Stands between the parser and the store for one run and keeps the batch rules for every
// engine: a batch that cannot begin fails each of its saves with that reason, and a save that
// may have ended the batch rolls it back, fails the notices held in it, and starts a new one for
// the notices that follow.
class BatchGuard final : public CustomerStore {
public:
    BatchGuard(CustomerStore& store, BatchLog& log) : store_(store), log_(log) {}

    void begin() { begun_ = store_.beginBatch(); }

    void commit() {
        if (begun_.ok()) {
            log_.release(store_.commitBatch());
        } else {
            log_.release({begun_, {}});
        }
    }

    StoreStatus openStatus() const override { return store_.openStatus(); }
    void addRow() override { store_.addRow(); }
    StoreStatus setField(QAnyStringView name, const FieldValue& value) override {
        return store_.setField(name, value);
    }
    StoreStatus saveRow() override {
        if (!begun_.ok()) {
            return begun_;
        }
        const StoreStatus saved = store_.saveRow();
        if (!saved.ok() && !saved.isRowLevel()) {
            store_.rollbackBatch();
            log_.release({saved, {}});
            begin();
        }
        return saved;
    }
    std::optional<qint64> rowCount() override { return store_.rowCount(); }
    StoreStatus beginBatch() override { return store_.beginBatch(); }
    BatchResult commitBatch() override { return store_.commitBatch(); }
    void rollbackBatch() override { store_.rollbackBatch(); }
    StoreStatus readRows(const std::function<bool(const CustomerRow&)>& take) override {
        return store_.readRows(take);
    }

private:
    CustomerStore& store_;
    BatchLog& log_;
    StoreStatus begun_;
};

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

QString WorkFilePath(const QString& programFolder) {
    return InFolder(programFolder, QStringLiteral("cis2db.txt"));
}

RunSummary PostFolder(const QString& folder, CustomerStore& store, const QString& programFolder,
                      RunLogSink& log) {
    RunSummary summary;
    const QFileInfo folderInfo(folder);
    summary.folderListed = folderInfo.isDir() && folderInfo.isReadable();
    const QStringList names = summary.folderListed ? NoticeNames(folder) : QStringList();

    WorkFile workFile(WorkFilePath(programFolder));
    const NumberReader numbers;
    BatchLog batchLog(log, summary);
    BatchGuard batch(store, batchLog);
    const ParseSetup setup{batch, workFile, numbers, batchLog};
    for (qsizetype first = 0; first < names.size(); first += kNoticesPerBatch) {
        batch.begin();
        const qsizetype end = std::min(names.size(), first + kNoticesPerBatch);
        for (qsizetype i = first; i < end; ++i) {
            ParseNoticeFile(InFolder(folder, names[i]), setup);
        }
        batch.commit();
    }
    workFile.remove();
    summary.countAfter = store.rowCount().value_or(0);
    return summary;
}

}  // namespace Posting
