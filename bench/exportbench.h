// One timed export, through the same command line that `postsw-cli export` runs, into a file.
#pragma once

#include <QString>

namespace Bench {

struct ExportResult {
    bool written = false;  // the command succeeded and the file holds a line per row and header
    qint64 nanoseconds = 0;
    qint64 bytes = 0;  // the size of the file written
};

/// Exports every customer of the database of `programFolder` in `format` ("csv" or "json") to
/// `output`, replacing it, and checks that the file holds `rows` rows.
ExportResult TimeExport(const QString& programFolder, const QString& format, const QString& output,
                        qint64 rows);

}  // namespace Bench
