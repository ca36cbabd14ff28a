// One timed posting run from a source of any kind, as `postsw-cli post SOURCE` makes it: the
// source opened, posted into the program folder's database and closed, its log lines kept
// nowhere, so that what the run holds is what the command line holds.
#pragma once

#include <QString>

namespace Bench {

struct SourceRunResult {
    bool done = false;  // opened, posted, and every mark of a mailbox set
    QString failure;    // why not
    qint64 nanoseconds = 0;
    qint64 saved = 0;
    qint64 failures = 0;
};

// What to post: a folder of notice files, a Maildir, an mbox file or an IMAP mailbox.
struct SourceToRun {
    QString kind;      // "folder", "maildir", "mbox" or "imap"
    QString location;  // the folder, the file, or imaps://USER@HOST:PORT/MAILBOX
    QString caFile;    // for "imap": the server's certificate
    QString password;  // for "imap"
};

/// Posts `source` into the database of `programFolder`; the time covers opening the source (for
/// a mailbox: connecting, logging in and searching), the run and closing it (for a mailbox: the
/// last keyword set), not opening the store.
SourceRunResult TimeSourceRun(const SourceToRun& source, const QString& programFolder);

}  // namespace Bench
