// A run log sink that keeps every entry, for tests to look at.
#pragma once

#include <QList>
#include <QStringList>

#include "posting/runlog.h"

namespace TestSupport {

class RecordingLog final : public Posting::RunLogSink {
public:
    void append(const Posting::RunLogEntry& entry) override {
        entries.append(entry);
        listing.append(entry);
    }
    void passOver(const Posting::RunLogEntry& entry) override { listing.append(entry); }

    QStringList lines() const {
        QStringList result;
        for (const Posting::RunLogEntry& entry : entries) {
            result << entry.line();
        }
        return result;
    }

    QList<Posting::RunLogEntry> entries;  // the entries with a line in the run log
    QList<Posting::RunLogEntry> listing;  // every entry, the passed-over ones too, in order
};

}  // namespace TestSupport
