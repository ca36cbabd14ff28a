/*
 * Turns each run log entry into a JSON object on a line of its own, and the run's summary into a
 * closing one. append and passOver both go through write, which builds the text in line_ and hands
 * it to the console's out stream in one piece; append then also reports a failed entry.
 * outcomeName words the outcome for the lines and for the summary's key alike, so a dry run
 * changes both together.
 */
#include "cli/jsonrunoutput_p.h"

#include "textutil/jsontext.h"

namespace Cli {

using Posting::RunLogEntry;

QLatin1StringView JsonRunOutput::outcomeName(RunLogEntry::Outcome outcome) const {
    switch (outcome) {
        case RunLogEntry::Outcome::Saved:
            return dryRun_ ? QLatin1StringView("would_save") : QLatin1StringView("saved");
        case RunLogEntry::Outcome::Failed:
            return QLatin1StringView("failed");
        case RunLogEntry::Outcome::Duplicate:
            return QLatin1StringView("duplicate");
        // Leaves the switch for the return below, which also answers for a value outside the
        // enumerators.
        case RunLogEntry::Outcome::NotANotice:
            break;
    }
    return QLatin1StringView("not_a_notice");
}

void JsonRunOutput::append(const RunLogEntry& entry) {
    write(entry);
    if (entry.outcome == RunLogEntry::Outcome::Failed) {
        console_.reportFailure(entry);
    }
}

void JsonRunOutput::passOver(const RunLogEntry& entry) {
    write(entry);
}

void JsonRunOutput::write(const RunLogEntry& entry) {
    line_.clear();
    line_ += u'{';
    TextUtil::AppendJsonMember(line_, u"path", entry.name);
    line_ += u',';
    TextUtil::AppendJsonMember(line_, u"outcome", QString(outcomeName(entry.outcome)));
    if (entry.outcome == RunLogEntry::Outcome::Failed) {
        line_ += u',';
        TextUtil::AppendJsonMember(line_, u"reason", entry.reason);
    }
    if (entry.notice) {
        // The pairs point at the notice's fields, and all four must have one type for the braced
        // list to compile.
        for (const auto& [name, value] :
             {std::pair{u"Registration_ID", &entry.notice->key.registrationId},
              std::pair{u"Compuserve_ID", &entry.notice->key.compuserveId},
              std::pair{u"Program", &entry.notice->key.program},
              std::pair{u"Name", &entry.notice->name}}) {
            line_ += u',';
            TextUtil::AppendJsonMember(line_, name, *value);
        }
    }
    line_ += u"}\n";
    console_.out << line_;
}

void JsonRunOutput::finish(const Posting::RunSummary& summary) {
    // Each arg() fills the lowest-numbered place left, wherever it stands in the text: %10 is
    // place ten, not %1 and a zero, so stopped comes second in the object but last in the chain.
    // Three notices in a dry run give "would_save":3 from %3 and %4.
    console_.out << QStringLiteral(
                        "{\"summary\":{\"dry_run\":%1,\"stopped\":%10,\"listed\":%2,\"%3\":%4,"
                        "\"duplicate\":%5,\"failed\":%6,\"not_a_notice\":%7,\"new\":%8,"
                        "\"total\":%9}}")
                        .arg(dryRun_ ? QLatin1String("true") : QLatin1String("false"))
                        .arg(summary.listed)
                        .arg(outcomeName(RunLogEntry::Outcome::Saved))
                        .arg(summary.saved)
                        .arg(summary.duplicates)
                        .arg(summary.failures)
                        .arg(summary.notNotices)
                        .arg(summary.newCustomers())
                        .arg(summary.countAfter ? QString::number(*summary.countAfter)
                                                : QStringLiteral("null"))
                        .arg(summary.stopped ? QLatin1String("true") : QLatin1String("false"))
                 << Qt::endl;
}

}  // namespace Cli
