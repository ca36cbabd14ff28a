// A run log sink that keeps every entry, for tests to look at.
#pragma once

#include <QList>
#include <QStringList>

#include "posting/runlog.h"

namespace TestSupport {

class RecordingLog final : public Posting::RunLogSink {
public:
    void append(const Posting::RunLogEntry& entry) override { entries.append(entry); }

    QStringList lines() const {
        QStringList result;
        for (const Posting::RunLogEntry& entry : entries) {
            result << entry.line();
        }
        return result;
    }

    QList<Posting::RunLogEntry> entries;
};

}  // namespace TestSupport
