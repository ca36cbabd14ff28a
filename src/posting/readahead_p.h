// Reading ahead of a posting run: a few threads read and parse the notices of a source in order
// while the run posts the ones before, so that on a cold disk, a share or a server the run waits
// for one notice at a time no more. Only what has no effect moves; everything that a run leaves
// behind is done by the run's own thread, in order, as before.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "posting/noticeposting_p.h"

namespace Posting {

class NoticeSource;
class NumberReader;

class ReadAhead {
public:
    /// Starts reading and parsing the notices of `source` with `numbers`, with as many readers
    /// and as many notices per read as the source asks for; both must outlive the reader.
    ReadAhead(NoticeSource& source, const NumberReader& numbers);
    /// Stops the readers; notices read ahead and never taken are dropped.
    ~ReadAhead();

    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    /// The notice at `index`, waiting for it if need be. Indexes are taken in rising order, each
    /// once at most; what it returns stays valid until the next call.
    const PreparedNotice& take(qsizetype index);

private:
    struct Slot {
        PreparedNotice notice;
        std::atomic<qsizetype> index{-1};  // the notice that the slot holds now; -1: none yet
    };

    void read();

    NoticeSource& source_;
    const NumberReader& numbers_;
    const qsizetype size_;
    const qsizetype perRead_;
    std::vector<Slot> slots_;
    std::atomic<qsizetype> nextToRead_{0};
    // The notice the run takes now: the slots of the ones before may be read into again.
    std::atomic<qsizetype> taken_{0};
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> readers_;
};

}  // namespace Posting
