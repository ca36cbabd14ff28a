#include "ui/logboxsink_p.h"

#include <QPlainTextEdit>
#include <QTextDocument>

#include "textutil/controlchars.h"

LogBoxSink::LogBoxSink(QPlainTextEdit* box) : end_(box->document()) {
    end_.movePosition(QTextCursor::End);
    end_.beginEditBlock();
}

LogBoxSink::~LogBoxSink() {
    insertWaiting();
    end_.endEditBlock();
}

void LogBoxSink::append(const Posting::RunLogEntry& entry) {
    if (!waiting_.isEmpty() || !end_.atStart()) {
        waiting_ += u'\n';  // the cursor makes a new paragraph of it
    }
    waiting_ += TextUtil::PictureControlChars(entry.line());
    if (entry.outcome == Posting::RunLogEntry::Outcome::Failed) {
        failures_ << TextUtil::PictureControlChars(entry.path + QStringLiteral(": ") +
                                                   entry.reason);
    }
}

void LogBoxSink::show() {
    if (waiting_.isEmpty()) {
        return;
    }
    insertWaiting();
    // The document tells its views of an edit only when the edit block ends; joining the
    // ended block again keeps the whole run one step to undo.
    end_.endEditBlock();
    end_.joinPreviousEditBlock();
}

void LogBoxSink::insertWaiting() {
    end_.insertText(waiting_);
    waiting_.clear();
}
