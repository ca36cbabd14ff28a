// Posting one notice file: from its bytes to a saved customer row and a run log entry.
#pragma once

#include <QString>

namespace Posting {

class CustomerStore;
class NumberReader;
struct NoticeRead;
class RunLogSink;
class WorkFile;

// What a parse works with besides the notice's path; a posting run sets it up once.
struct ParseSetup {
    CustomerStore& store;
    WorkFile& workFile;
    const NumberReader& numbers;
    RunLogSink& log;
};

/// Posts the notice file at `path`. A saved row gets the "Parsed" entry, a failure the failure
/// entry with its reason; a file without the notice header and a notice already in the store
/// are passed over (RunLogSink::passOver). Never fails toward its caller.
void ParseNoticeFile(const QString& path, const ParseSetup& setup);

/// The same for a file that was read already: `read` is what ReadNoticeFile made of `path`.
void PostNotice(const QString& path, const NoticeRead& read, const ParseSetup& setup);

}  // namespace Posting
