// A customer store in memory whose failures a test scripts: a batch that cannot begin, a save
// that fails, a commit that fails; and, like a server store, duplicates found only at the commit.
#pragma once

#include <QMap>
#include <QSet>
#include <QString>

#include <utility>
#include <vector>

#include "customer/customerstore.h"

namespace TestSupport {

class ScriptedStore final : public Posting::CustomerStore {
public:
    /// The `batch`-th beginBatch (from 1) fails with `status`.
    void failBegin(int batch, Posting::StoreStatus status) { beginFailures_[batch] = status; }
    /// The `save`-th saveRow (from 1) fails with `status`.
    void failSave(int save, Posting::StoreStatus status) { saveFailures_[save] = status; }
    /// The `batch`-th commitBatch or trialCommit (from 1) fails with `status`.
    void failCommit(int batch, Posting::StoreStatus status) { commitFailures_[batch] = status; }
    /// Takes every save of a batch and tells at the commit which ones were new.
    void findDuplicatesAtCommit() { duplicatesAtCommit_ = true; }

    /// The keys of the committed rows.
    const QSet<QString>& committed() const { return committed_; }

    Posting::StoreStatus openStatus() const override { return Posting::StoreStatus::success(); }
    void addRow() override { pending_ = Posting::EmptyCustomerRow(); }
    Posting::StoreStatus setField(QAnyStringView name, const Posting::FieldValue& value) override;
    Posting::StoreStatus saveRow() override;
    std::optional<qint64> rowCount() override { return committed_.size(); }
    Posting::StoreStatus beginBatch() override;
    Posting::BatchResult commitBatch() override;
    Posting::BatchResult trialCommit() override;
    void rollbackBatch() override;
    Posting::StoreStatus readRows(
        const std::function<bool(const Posting::CustomerRow&)>& take) override;

private:
    QString keyOfPending() const;
    /// A commit when `keep`, otherwise a trial commit.
    Posting::BatchResult endBatch(bool keep);

    QMap<int, Posting::StoreStatus> beginFailures_;
    QMap<int, Posting::StoreStatus> saveFailures_;
    QMap<int, Posting::StoreStatus> commitFailures_;
    bool duplicatesAtCommit_ = false;

    int begins_ = 0;
    int saves_ = 0;
    int commits_ = 0;
    bool inBatch_ = false;
    Posting::CustomerRow pending_ = Posting::EmptyCustomerRow();
    std::vector<std::pair<QString, Posting::CustomerRow>> batch_;  // the saves of the batch, by key
    QSet<QString> committed_;
    std::vector<Posting::CustomerRow> rows_;
};

}  // namespace TestSupport
