/*
 * Merges failures that share both what and why into one entry with a summed message count, and
 * words each entry as a line.
 */
#include "mail/markfailures.h"

namespace Mail {

QString MarkFailure::line() const {
    const QString count = messages == 1 ? QStringLiteral("1 message was")
                                        : QStringLiteral("%1 messages were").arg(messages);
    return QStringLiteral("%1 %2: %3").arg(count, what, why);
}

void MarkFailures::add(const QString& what, const QString& why, qsizetype messages) {
    // A linear search over the list, not a map, keeps the reasons in the order they were first
    // met.
    for (MarkFailure& failure : failures_) {
        if (failure.what == what && failure.why == why) {
            failure.messages += messages;
            return;
        }
    }
    failures_.append({what, why, messages});
}

QStringList MarkFailures::lines() const {
    QStringList lines;
    for (const MarkFailure& failure : failures_) {
        lines.append(failure.line());
    }
    return lines;
}

}  // namespace Mail
