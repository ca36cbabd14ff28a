/*
 * Writes each entry as one line on stdout, passes failed ones to the console as well, and flushes
 * after the closing summary.
 */
#include "cli/textrunoutput_p.h"

#include "textutil/controlchars.h"

namespace Cli {

void TextRunOutput::append(const Posting::RunLogEntry& entry) {
    console_.out << TextUtil::EscapeControlChars(entry.line()) << '\n';
    if (entry.outcome == Posting::RunLogEntry::Outcome::Failed) {
        console_.reportFailure(entry);
    }
}

void TextRunOutput::finish(const Posting::RunSummary& summary) {
    console_.out << summary.text() << Qt::endl;
}

}  // namespace Cli
