#include "cli/console_p.h"

#include "posting/runlog.h"
#include "textutil/controlchars.h"

namespace Cli {

void Console::report(const QString& message) const {
    err << "postsw-cli: " << TextUtil::EscapeControlChars(message) << Qt::endl;
}

void Console::reportFailure(const Posting::RunLogEntry& entry) const {
    err << TextUtil::EscapeControlChars(entry.name + QStringLiteral(": ") + entry.reason)
        << Qt::endl;
}

}  // namespace Cli
