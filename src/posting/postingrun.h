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
    qint64 saved = 0;           // rows this run added: its saves whose commit succeeded
    qint64 countAfter = 0;      // the rows in the table after the run; 0 when it cannot be read
    qint64 failures = 0;        // notices that got the failure line

    /// This run's own rows, whatever other programs add to the table at the same time.
    qint64 newCustomers() const { return saved; }
    /// "Processed N new customers : M total customers"
    QString text() const;
};

/// The path of the parser's work file in `programFolder`.
QString WorkFilePath(const QString& programFolder);

/// Posts every "*.plx" notice of `folder` (ordinary files only, the extension in any case, in
/// name order) into `store`, a store that is not open included. Writes one log entry per saved
/// or failed notice to `log`, and deletes the work file in `programFolder` at the end.
RunSummary PostFolder(const QString& folder, CustomerStore& store, const QString& programFolder,
                      RunLogSink& log);

}  // namespace Posting
