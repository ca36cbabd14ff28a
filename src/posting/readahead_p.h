// Reading ahead of a posting run: a few threads read and parse the notice files in listing order
// while the run posts the ones before, so that on a cold disk or a share the run waits for one
// file at a time no more. Only what has no effect moves; everything that a run leaves behind is
// done by the run's own thread, in order, as before.
#pragma once

#include <QString>

#include <atomic>
#include <thread>
#include <vector>

#include "posting/noticeposting_p.h"

namespace Posting {

class NoticeList;
class NumberReader;

class ReadAhead {
public:
    /// Starts reading and parsing the files of `names`, each at `pathPrefix` followed by its
    /// name, with `numbers`; both must outlive the reader.
    ReadAhead(QString pathPrefix, const NoticeList& names, const NumberReader& numbers);
    /// Stops the readers; files read ahead and never taken are dropped.
    ~ReadAhead();

    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    struct File {
        QString path;           // as the run passes it to the parser
        PreparedNotice notice;  // what reading and parsing it came to
    };

    /// The file at `index`, waiting for it if need be. Indexes are taken in rising order, each
    /// once at most; what it returns stays valid until the next call.
    const File& take(qsizetype index);

private:
    struct Slot {
        File file;
        std::atomic<qsizetype> index{-1};  // the file that the slot holds now; -1: none yet
    };

    void read();

    const QString prefix_;
    const NoticeList& names_;
    const NumberReader& numbers_;
    std::vector<Slot> slots_;
    std::atomic<qsizetype> nextToRead_{0};
    // The file the run takes now: the slots of the ones before may be read into again.
    std::atomic<qsizetype> taken_{0};
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> readers_;
};

}  // namespace Posting
