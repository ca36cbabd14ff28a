// What could not be done to the messages of a mailbox once their batch was committed (a keyword,
// the read flag, a move), each reason kept once with the number of messages it held back, so
// that a run of many batches says each reason in one line.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace Mail {

struct MarkFailure {
    QString what;  // what did not happen to them: "not moved to Archive"
    QString why;
    qsizetype messages = 0;

    /// The same what and why, whatever the number: the reason a watch says once.
    QString reason() const { return what + QStringLiteral(": ") + why; }
    /// "3 messages were not moved to Archive: WHY".
    QString line() const;
};

class MarkFailures {
public:
    /// Counts `messages` more under `what` and `why`.
    void add(const QString& what, const QString& why, qsizetype messages);

    bool isEmpty() const { return failures_.isEmpty(); }
    /// Each reason once, in the order they were first met.
    const QList<MarkFailure>& failures() const { return failures_; }
    QStringList lines() const;

private:
    QList<MarkFailure> failures_;
};

}  // namespace Mail
