// One timed posting run, through the same PostFolder that `postsw-cli post` runs, with the run
// log kept as text the way the window keeps it.
#pragma once

#include <QString>

#include "posting/postingrun.h"

namespace Bench {

struct RunResult {
    bool opened = false;  // whether the program folder's database could be opened
    qint64 nanoseconds = 0;
    qint64 newCustomers = 0;
    qint64 failures = 0;
    qint64 logLines = 0;
    qint64 logTextBytes = 0;  // what the run log's text takes in memory
};

/// Makes an empty customer database in `programFolder`, which must exist and hold none.
bool MakeDatabase(const QString& programFolder, QString* error);

/// Opens the database at `location` (by default the one of `programFolder`) and posts
/// `dataFolder` into it, as a dry run when `options` say so; the time covers the run only, not
/// opening and closing the store.
RunResult TimePostingRun(const QString& dataFolder, const QString& programFolder,
                         const QString& location = QString(),
                         const Posting::PostOptions& options = {});

}  // namespace Bench
