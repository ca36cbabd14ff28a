/*
 * Hands out items from memory and records how it was used. read takes the lock on entry and again
 * on exit but copies the items between the two without it, so that overlapping reads are possible
 * and can be counted.
 */
#include "support/memorysource.h"

#include <algorithm>
#include <thread>

namespace TestSupport {

void MemorySource::read(qsizetype first, std::span<Posting::NoticeRead* const> into) {
    {
        const std::lock_guard lock(mutex_);
        reads_.emplace_back(first, qsizetype(into.size()));
        // With one read under way, a second raises atOnce_ to 2; mostAtOnce_ keeps that peak after
        // both have left.
        mostAtOnce_ = std::max(mostAtOnce_.load(), ++atOnce_);
    }
    for (size_t i = 0; i < into.size(); ++i) {
        const Item& item = items_[size_t(first) + i];
        *into[i] = {item.name, item.bytes, item.failure, item.lost};
    }
    // A moment inside the read, so that readers that could overlap do.
    std::this_thread::yield();
    const std::lock_guard lock(mutex_);
    --atOnce_;
}

void MemorySource::settled(qsizetype first, std::span<const Posting::RunLogEntry> entries) {
    std::vector<Posting::RunLogEntry::Outcome> outcomes;
    for (const Posting::RunLogEntry& entry : entries) {
        outcomes.push_back(entry.outcome);
    }
    settledCalls.emplace_back(first, std::move(outcomes));
}

std::vector<std::pair<qsizetype, qsizetype>> MemorySource::reads() const {
    const std::lock_guard lock(mutex_);
    return reads_;
}

}  // namespace TestSupport
