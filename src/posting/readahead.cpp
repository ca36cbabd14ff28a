#include "posting/readahead_p.h"

#include <algorithm>

#include "posting/noticesource.h"

namespace Posting {
namespace {

// How far ahead the readers may read: about a batch, so that they go on reading while the run
// waits for a batch's commit (a server's round trip above all), and near enough that a notice is
// read only moments before the run posts it. Twice as far measured no faster and cost 4 MiB more.
// A source that reads many notices at once gets room for every reader's read, so that its
// readers take their reads apart side by side.
constexpr qsizetype kNoticesAhead = 512;
constexpr qsizetype kWakeEvery = kNoticesAhead / 4;

}  // namespace

ReadAhead::ReadAhead(NoticeSource& source, const NumberReader& numbers)
    : source_(source),
      numbers_(numbers),
      size_(source.size()),
      perRead_(std::clamp<qsizetype>(source.noticesPerRead(), 1, kNoticesAhead)) {
    const auto readers =
        int(std::min<qsizetype>(std::max(source.readers(), 1), (size_ + perRead_ - 1) / perRead_));
    slots_ = std::vector<Slot>(
        size_t(std::min(size_, std::max(kNoticesAhead, qsizetype(readers) * perRead_))));
    for (int i = 0; i < readers; ++i) {
        readers_.emplace_back([this] { read(); });
    }
}

ReadAhead::~ReadAhead() {
    stopping_ = true;
    taken_.store(size_ + kNoticesAhead);
    taken_.notify_all();
    for (std::thread& reader : readers_) {
        reader.join();
    }
}

const PreparedNotice& ReadAhead::take(qsizetype index) {
    taken_.store(index, std::memory_order_release);
    Slot& slot = slots_[size_t(index % qsizetype(slots_.size()))];
    qsizetype held = slot.index.load(std::memory_order_acquire);
    // Waking the readers costs a system call, so they are woken once a quarter of the slots is
    // free again, or when the run has to wait: then a reader may wait for this very slot.
    if (held != index || index % kWakeEvery == 0) {
        taken_.notify_all();
    }
    while (held != index) {
        slot.index.wait(held, std::memory_order_acquire);
        held = slot.index.load(std::memory_order_acquire);
    }
    return slot.notice;
}

void ReadAhead::read() {
    const auto slotCount = qsizetype(slots_.size());
    std::vector<NoticeRead*> into;
    into.reserve(size_t(perRead_));
    for (;;) {
        const qsizetype first = nextToRead_.fetch_add(perRead_, std::memory_order_relaxed);
        if (first >= size_) {
            return;
        }
        const qsizetype last = std::min(size_, first + perRead_) - 1;
        // The slots are free once the run takes the notice after the last one each held.
        for (qsizetype taken = taken_.load(std::memory_order_acquire); taken + slotCount <= last;
             taken = taken_.load(std::memory_order_acquire)) {
            if (stopping_) {
                return;
            }
            taken_.wait(taken, std::memory_order_acquire);
        }
        if (stopping_) {
            return;
        }
        into.clear();
        for (qsizetype index = first; index <= last; ++index) {
            into.push_back(&slots_[size_t(index % slotCount)].notice.read);
        }
        source_.read(first, into);
        for (qsizetype index = first; index <= last; ++index) {
            Slot& slot = slots_[size_t(index % slotCount)];
            PrepareNotice(numbers_, &slot.notice);
            slot.index.store(index, std::memory_order_release);
            slot.index.notify_one();
        }
    }
}

}  // namespace Posting
