// Posting one notice: from its bytes to a saved customer row and a run log entry.
#pragma once

#include <optional>
#include <string>

#include "posting/noticeparsing_p.h"
#include "posting/noticesource.h"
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

// A notice read and parsed, with nothing of it in the work file or the store yet: the part of
// posting it that has no effect, which a run does ahead of the thread that posts.
struct PreparedNotice {
    NoticeRead read;                     // as its source gave it
    NoticeBody body;                     // views read.bytes
    std::string workContent;             // what the work file is to hold, once the body is found
    RowReading reading;                  // once the body is found
    std::optional<NoticeFields> fields;  // once the row is read
};

/// Parses the notice that `notice->read` holds into the rest of `notice`, reusing the memory it
/// holds.
void PrepareNotice(const NumberReader& numbers, PreparedNotice* notice);

/// Posts `notice`, as PrepareNotice made it, under its name. A saved row gets the "Parsed"
/// entry, a failure the failure entry with its reason; a notice without the notice header and a
/// notice already in the store are passed over (RunLogSink::passOver). Never fails toward its
/// caller.
void PostNotice(const PreparedNotice& notice, const PostSetup& setup);

}  // namespace Posting
