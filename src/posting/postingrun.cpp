#include "posting/postingrun.h"

#include <QDir>
#include <QSet>

#include <algorithm>
#include <vector>

#include "posting/customerstore.h"
#include "posting/noticelist.h"
#include "posting/noticeparser.h"
#include "posting/numberreader.h"
#include "posting/readahead.h"
#include "posting/workfile.h"

namespace Posting {
namespace {

// Notices per commit: few enough that another program waiting for the database gets its turn
// within a fraction of a second, many enough that commits cost little of the run.
constexpr int kNoticesPerBatch = 500;

// The keys that the batches of a dry run would have added. Each trial commit is rolled back, so
// the store cannot see them; a later notice with the same key would be a duplicate in a run.
class DryRunKeys {
public:
    /// False when `notice`'s key was added before.
    bool add(const NoticeFields& notice) {
        const Key key{notice.registrationId, notice.compuserveId, notice.program};
        if (keys_.contains(key)) {
            return false;
        }
        keys_.insert(key);
        return true;
    }

private:
    struct Key {
        QString registrationId;
        QString compuserveId;
        QString program;

        friend bool operator==(const Key&, const Key&) = default;
        friend size_t qHash(const Key& key, size_t seed = 0) {
            return qHashMulti(seed, key.registrationId, key.compuserveId, key.program);
        }
    };
    QSet<Key> keys_;
};

// Holds the log entries of the files since the last commit. A "Parsed" entry may only be
// shown once its row is in the database; if the commit fails, it becomes a failure, and if the
// commit finds its key taken after all, it becomes a duplicate. Every entry is released in the
// order it came, so that the log follows the listing.
class BatchLog final : public RunLogSink {
public:
    BatchLog(RunLogSink& log, RunSummary& summary) : log_(log), summary_(summary) {}

    void append(const RunLogEntry& entry) override { pending_.push_back(entry); }
    void passOver(const RunLogEntry& entry) override { pending_.push_back(entry); }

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
                } else if (!added || (summary_.dryRun && !dryRunKeys_.add(*entry.notice))) {
                    entry.outcome = RunLogEntry::Outcome::Duplicate;
                }
            }
            count(entry.outcome);
            if (entry.shown()) {
                log_.append(entry);
            } else {
                log_.passOver(entry);
            }
        }
        pending_.clear();
        log_.batchEnded();
    }

private:
    void count(RunLogEntry::Outcome outcome) {
        switch (outcome) {
            case RunLogEntry::Outcome::Parsed:
                ++summary_.saved;
                break;
            case RunLogEntry::Outcome::Failed:
                ++summary_.failures;
                break;
            case RunLogEntry::Outcome::Duplicate:
                ++summary_.duplicates;
                break;
            case RunLogEntry::Outcome::NotANotice:
                ++summary_.notNotices;
                break;
        }
    }

    RunLogSink& log_;
    RunSummary& summary_;
    std::vector<RunLogEntry> pending_;
    DryRunKeys dryRunKeys_;
};

// Stands between the parser and the store for one run and keeps the batch rules for every
// engine: a batch that cannot begin fails each of its saves with that reason, and a save that
// may have ended the batch rolls it back, fails the notices held in it, and starts a new one for
// the notices that follow.
class BatchGuard final : public CustomerStore {
public:
    BatchGuard(CustomerStore& store, BatchLog& log, bool dryRun)
        : store_(store), log_(log), dryRun_(dryRun) {}

    void begin() { begun_ = store_.beginBatch(); }

    void commit() {
        if (begun_.ok()) {
            log_.release(dryRun_ ? store_.trialCommit() : store_.commitBatch());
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
    BatchResult trialCommit() override { return store_.trialCommit(); }
    void rollbackBatch() override { store_.rollbackBatch(); }
    StoreStatus readRows(const std::function<bool(const CustomerRow&)>& take) override {
        return store_.readRows(take);
    }

private:
    CustomerStore& store_;
    BatchLog& log_;
    bool dryRun_;
    StoreStatus begun_;
};

QString InFolder(const QString& folder, const QString& name) {
    const QString native = QDir::toNativeSeparators(folder);
    return native.endsWith(QDir::separator()) ? native + name : native + QDir::separator() + name;
}

RunSummary PostSortedNames(const QString& folder, const NoticeList& names, CustomerStore& store,
                           const QString& programFolder, RunLogSink& log,
                           const PostOptions& options) {
    RunSummary summary;
    summary.dryRun = options.dryRun;
    summary.folderListed = ListingFailure(folder).isEmpty();
    summary.listed = names.size();

    WorkFile workFile(WorkFilePath(programFolder));
    const NumberReader numbers;
    BatchLog batchLog(log, summary);
    BatchGuard batch(store, batchLog, options.dryRun);
    const ParseSetup setup{batch, workFile, numbers, batchLog};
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

QString WorkFilePath(const QString& programFolder) {
    return InFolder(programFolder, QStringLiteral("cis2db.txt"));
}

QList<ListedName> NoticeFileNames(const QString& folder) {
    return NoticeList::Of(folder).listedNames();
}

RunSummary PostFolder(const QString& folder, CustomerStore& store, const QString& programFolder,
                      RunLogSink& log, const PostOptions& options) {
    return PostSortedNames(folder, NoticeList::Of(folder), store, programFolder, log, options);
}

RunSummary PostFiles(const QString& folder, const QList<ListedName>& names, CustomerStore& store,
                     const QString& programFolder, RunLogSink& log, const PostOptions& options) {
    return PostSortedNames(folder, NoticeList::Of(names), store, programFolder, log, options);
}

}  // namespace Posting
