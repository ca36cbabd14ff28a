// Where a posting run takes its notices from: an ordered series of notices, each with a name
// for the run log and its bytes, or the reason they cannot be read. A folder of notice files is
// one kind of source; a mailbox may be another.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <span>
#include <string_view>

#include "posting/runlog.h"

namespace Posting {

/// The text that starts every notice; only its first occurrence counts. A source of messages
/// looks for it to find the part that holds the notice.
inline constexpr std::string_view kNoticeHeader = "The following shareware has been registered by";

/// Notices are short mail messages; anything longer is not one.
inline constexpr qint64 kMaxNoticeBytes = 32767;

// One notice as its source gives it.
struct NoticeRead {
    QString name;      // what the run log calls it: a file's path, or a message's place
    QByteArray bytes;  // the whole notice; empty for one that is gone
    QString failure;   // why it could not be read; empty when it was
    // The source itself is lost (a server's connection): neither this notice nor any after it
    // can be read now, so the run stops before it and another run reads them.
    bool sourceLost = false;

    bool failed() const { return !failure.isEmpty(); }
};

class NoticeSource {
public:
    virtual ~NoticeSource() = default;

    /// The number of notices, all known before the first is read.
    virtual qsizetype size() const = 0;

    /// How the run reads ahead: this many readers at once, each taking this many notices per
    /// read. A source whose reads cost a round trip each (a server) reads many at once.
    virtual int readers() const = 0;
    virtual qsizetype noticesPerRead() const = 0;

    /// Reads the notices from index `first` on, one into each of `into`, reusing the memory they
    /// hold. Called on the run's reading threads, up to readers() at once, each for notices of
    /// its own; every notice is read once, in rising order of `first` within each thread.
    virtual void read(qsizetype first, std::span<NoticeRead* const> into) = 0;

    /// Once a batch has ended: the log entry of each notice from index `first` on, whose
    /// outcome is final now (committed, or failed). Called on the run's own thread, in order,
    /// covering every notice the run posted; never in a dry run, which keeps nothing. A source
    /// that marks what it has handed over (a mailbox's keywords) does it here.
    virtual void settled(qsizetype first, std::span<const RunLogEntry> entries) {
        Q_UNUSED(first);
        Q_UNUSED(entries);
    }
};

}  // namespace Posting
