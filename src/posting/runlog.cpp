/*
 * Formats an entry's log line: Saved keeps the name as given, any other outcome upper-cases it.
 */
#include "posting/runlog.h"

namespace Posting {

QString RunLogEntry::line() const {
    if (outcome == Outcome::Saved) {
        return QStringLiteral("Parsed ") + name + QStringLiteral(" ! ! !");
    }
    return QStringLiteral("< < < ERROR PARSING ") + name.toUpper() + QStringLiteral(" > > >");
}

}  // namespace Posting
