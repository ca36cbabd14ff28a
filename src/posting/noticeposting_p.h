// Posting one notice file: from its bytes to a saved customer row and a run log entry.
#pragma once

#include <QString>

#include <optional>
#include <string>

#include "posting/noticefile_p.h"
#include "posting/noticeparsing_p.h"
#include "posting/runlog.h"

namespace Posting {

class BatchGuard;
class NumberReader;
class WorkFile;

// What posting a notice works with besides the notice; a posting run sets it up once.
struct PostSetup {
    BatchGuard& batch;
    WorkFile& workFile;
    RunLogSink& log;
};

// A notice file read and parsed, with nothing of it in the work file or the store yet: the part
// of a parse that has no effect, which a run does ahead of the thread that posts.
struct PreparedNotice {
    NoticeRead read;
    NoticeBody body;                     // views read.bytes
    std::string workContent;             // what the work file is to hold, once the body is found
    RowReading reading;                  // once the body is found
    std::optional<NoticeFields> fields;  // once the row is read
};

/// Reads and parses the notice file at `path` into `notice`, reusing the memory it holds.
void PrepareNotice(const QString& path, const NumberReader& numbers, PreparedNotice* notice);

/// Posts the notice file at `path`, which PrepareNotice made `notice` of. A saved row gets the
/// "Parsed" entry, a failure the failure entry with its reason; a file without the notice header
/// and a notice already in the store are passed over (RunLogSink::passOver). Never fails toward
/// its caller.
void PostNotice(const QString& path, const PreparedNotice& notice, const PostSetup& setup);

}  // namespace Posting
