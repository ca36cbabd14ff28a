// The main window's log box as the sink of a posting run's log.
#pragma once

#include <QString>
#include <QStringList>
#include <QTextCursor>

#include "posting/runlog.h"

class QPlainTextEdit;

// Appends each entry as a new paragraph at the end of the box, after whatever it holds. The lines
// wait in a buffer and go in with one insertion, which costs the document a quarter less than a
// line at a time; the run holds one edit block on the box, so that the box lays out its new text
// only when it shows it and the run is one step to undo. A view at the box's last line follows
// the new lines; one the user has moved up stays where it is.
// Control characters of a notice's name show as pictures, so that a name cannot break its line.
class LogBoxSink final : public Posting::RunLogSink {
public:
    explicit LogBoxSink(QPlainTextEdit* box);
    /// Shows the lines that are still waiting.
    ~LogBoxSink() override;

    void append(const Posting::RunLogEntry& entry) override;

    /// Puts the lines appended so far into the box's text, where the box shows them at the next
    /// show().
    void insertWaiting();
    /// Lets the box show the lines appended so far, with its view at the newest line if it was
    /// at the last one; the run's edit block goes on.
    void show();

    /// One line per failed notice: its path and its reason.
    const QStringList& failures() const { return failures_; }

private:
    QPlainTextEdit* const box_;
    QTextCursor end_;
    QString waiting_;  // the lines not yet in the box, each but the box's first after a line feed
    bool unshown_ = false;  // lines are in the box's text that its view has not been told of
    QStringList failures_;
};
