#include "posting/readahead_p.h"

#include <algorithm>

#include "posting/noticelist_p.h"

namespace Posting {
namespace {

// A handful of readers keeps a disk's queue or a share's round trips busy; more only contend.
constexpr int kReaders = 4;
// How far ahead they may read: about a batch, so that they go on reading while the run waits for
// a batch's commit (a server's round trip above all), and near enough that a file is read only
// moments before the run posts it. Twice as far measured no faster and cost 4 MiB more.
constexpr qsizetype kFilesAhead = 512;
constexpr qsizetype kWakeEvery = kFilesAhead / 4;

}  // namespace

ReadAhead::ReadAhead(QString pathPrefix, const NoticeList& names, const NumberReader& numbers)
    : prefix_(std::move(pathPrefix)),
      names_(names),
      numbers_(numbers),
      slots_(size_t(std::min(kFilesAhead, names.size()))) {
    const int readers = int(std::min<qsizetype>(kReaders, names.size()));
    for (int i = 0; i < readers; ++i) {
        readers_.emplace_back([this] { read(); });
    }
}

ReadAhead::~ReadAhead() {
    stopping_ = true;
    taken_.store(names_.size() + kFilesAhead);
    taken_.notify_all();
    for (std::thread& reader : readers_) {
        reader.join();
    }
}

const ReadAhead::File& ReadAhead::take(qsizetype index) {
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
    return slot.file;
}

void ReadAhead::read() {
    const auto slotCount = qsizetype(slots_.size());
    for (;;) {
        const qsizetype index = nextToRead_.fetch_add(1, std::memory_order_relaxed);
        if (index >= names_.size()) {
            return;
        }
        // The slot is free once the run takes the file after the one it held.
        for (qsizetype taken = taken_.load(std::memory_order_acquire); taken + slotCount <= index;
             taken = taken_.load(std::memory_order_acquire)) {
            if (stopping_) {
                return;
            }
            taken_.wait(taken, std::memory_order_acquire);
        }
        if (stopping_) {
            return;
        }
        Slot& slot = slots_[size_t(index % slotCount)];
        slot.file.path = prefix_ + names_.name(index);
        if (names_.decodable(index)) {
            PrepareNotice(slot.file.path, numbers_, &slot.file.notice);
        }
        slot.index.store(index, std::memory_order_release);
        slot.index.notify_one();
    }
}

}  // namespace Posting
