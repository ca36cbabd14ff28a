#include "posting/runlog.h"

namespace Posting {

QString RunLogEntry::line() const {
    if (outcome == Outcome::Saved) {
        return QStringLiteral("Parsed ") + path + QStringLiteral(" ! ! !");
    }
    return QStringLiteral("< < < ERROR PARSING ") + path.toUpper() + QStringLiteral(" > > >");
}

}  // namespace Posting
