// The posting run: every notice file of a folder through the parser, with the counts before and
// after. The main window and the command line both post through PostFolder.
#pragma once

#include <QString>
#include <QtGlobal>

#include "posting/runlog.h"

namespace Posting {

class CustomerStore;

struct RunSummary {
    bool folderListed = false;  // false when the folder could not be listed at all
    qint64 countBefore = 0;     // a count that cannot be read is 0
    qint64 countAfter = 0;
    qint64 failures = 0;  // notices that got the failure line

    qint64 newCustomers() const { return countAfter - countBefore; }
    /// "Processed N new customers : M total customers"
    QString text() const;
};

/// The path of the customer database in `programFolder`.
QString CustomerDatabasePath(const QString& programFolder);
/// The path of the parser's work file in `programFolder`.
QString WorkFilePath(const QString& programFolder);

/// Posts every "*.plx" notice of `folder` (ordinary files only, the extension in any case, in
/// name order) into `store`, which may be null when no database is open. Writes one log entry
/// per saved or failed notice to `log`, and deletes the work file in `programFolder` at the end.
RunSummary PostFolder(const QString& folder, CustomerStore* store, const QString& programFolder,
                      RunLogSink& log);

}  // namespace Posting
