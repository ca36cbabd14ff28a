// The floor of a posting run: the file work that no implementation can leave out, done with the
// plainest system calls, so that the run's own cost can be read as a ratio to it.
#pragma once

#include <QString>

namespace Bench {

struct FloorResult {
    qint64 nanoseconds = 0;
    int notices = 0;  // the "*.plx" files read
};

/// Lists `folder`, reads every "*.plx" file in it whole, and for each deletes, creates, writes
/// (with the notice's bytes) and closes the file at `workFilePath`, as a parse of it does.
FloorResult RunFloor(const QString& folder, const QString& workFilePath);

}  // namespace Bench
