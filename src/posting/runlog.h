// The run log: one entry per notice file of a run, and the sink that shows it.
#pragma once

#include <QString>

#include <optional>

#include "customer/customerkey.h"
#include "customer/storestatus.h"

namespace Posting {

// What a notice said about who it is for, as far as it could be read.
struct NoticeFields {
    Customer::CustomerKey key;
    QString name;
};

struct RunLogEntry {
    enum class Outcome {
        Saved,       // its row is saved (in a dry run: would be); its line says "Parsed"
        Failed,      // it got the failure line
        Duplicate,   // its key is in the table already, or came earlier in the same run
        NotANotice,  // no notice header: empty, another kind of file, or gone before it was read
    };

    Outcome outcome = Outcome::Saved;
    QString name;    // the notice's name as its source gives it: a notice file's path
    QString reason;  // why a notice failed; empty otherwise
    std::optional<NoticeFields> notice;  // once the notice's fields were read
    /// For a failure that was the database's and not the notice's (busy, away, or a fault that
    /// ended the batch), the store's kind of failure; None otherwise. A watch tries such a
    /// notice again once the database answers.
    Customer::StoreError databaseFault = Customer::StoreError::None;

    /// Whether the entry has a line in the run log: only saved and failed notices have one.
    bool shown() const { return outcome == Outcome::Saved || outcome == Outcome::Failed; }
    /// The line shown in the run log, without its line end.
    QString line() const;
};

// Where a posting run writes its log: the main window's log box or the command line.
class RunLogSink {
public:
    virtual ~RunLogSink() = default;
    /// A saved or failed notice: a line of the run log.
    virtual void append(const RunLogEntry& entry) = 0;
    /// A file that gets no line: a duplicate or not a notice. The run log shows none of these;
    /// a sink that lists every file, as the command line's JSON does, takes them here.
    virtual void passOver(const RunLogEntry&) {}
    /// Every entry of a batch has been handed over, its rows committed or not. A sink that
    /// buffers its lines sends them on here, so that a kill later in the run leaves a line for
    /// every committed row.
    virtual void batchEnded() {}
};

}  // namespace Posting
