// A notice source in memory, as a mailbox would be: notices whose names are no paths, read as
// many at a time and by as many readers as a test says, with a record of every read and of what
// the run told the source after each batch.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "posting/noticesource.h"

namespace TestSupport {

class MemorySource final : public Posting::NoticeSource {
public:
    struct Item {
        QString name;
        QByteArray bytes;
        QString failure;    // a notice that cannot be read, when not empty
        bool lost = false;  // the source was lost before it: a server's connection that dropped
    };

    MemorySource(std::vector<Item> items, int readers, qsizetype perRead)
        : items_(std::move(items)), readers_(readers), perRead_(perRead) {}

    qsizetype size() const override { return qsizetype(items_.size()); }
    int readers() const override { return readers_; }
    qsizetype noticesPerRead() const override { return perRead_; }
    void read(qsizetype first, std::span<Posting::NoticeRead* const> into) override;
    void settled(qsizetype first, std::span<const Posting::RunLogEntry> entries) override;

    /// Every read as (first, count), in the order the reads began.
    std::vector<std::pair<qsizetype, qsizetype>> reads() const;
    /// The most reads that were under way at once.
    int mostReadsAtOnce() const { return mostAtOnce_; }
    /// Every call of settled as (first, outcomes), in order.
    std::vector<std::pair<qsizetype, std::vector<Posting::RunLogEntry::Outcome>>> settledCalls;

private:
    const std::vector<Item> items_;
    const int readers_;
    const qsizetype perRead_;
    mutable std::mutex mutex_;
    std::vector<std::pair<qsizetype, qsizetype>> reads_;  // under mutex_
    int atOnce_ = 0;                                      // under mutex_
    std::atomic<int> mostAtOnce_{0};
};

}  // namespace TestSupport
