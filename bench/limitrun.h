// The limit of a posting run: the least a program can do and still leave what a run leaves (the
// same rows, each notice's body in the work file, the same durability), written straight against
// the system and SQLite's own C API. The run's times are read as ratios to it.
#pragma once

#include <QString>

namespace Bench {

struct LimitResult {
    qint64 nanoseconds = 0;
    int notices = 0;  // the "*.plx" files read
    int rows = 0;     // the rows inserted; a notice whose key is taken adds none
};

/// Lists `folder` in name order and, for every "*.plx" file in it, reads it with one open, one
/// read and one close, writes its body to the work file at `workFilePath` (kept open: written at
/// 0, cut only when shorter) and inserts its row into the customer database at `databasePath`
/// through one prepared statement, 500 rows per transaction, in WAL mode with synchronous FULL.
LimitResult RunLimit(const QString& folder, const QString& databasePath,
                     const QString& workFilePath);

}  // namespace Bench
