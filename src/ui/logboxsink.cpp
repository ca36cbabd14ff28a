#include "ui/logboxsink_p.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>

#include <utility>

#include "textutil/controlchars.h"

LogBoxSink::LogBoxSink(QPlainTextEdit* box) : box_(box), end_(box->document()) {
    end_.movePosition(QTextCursor::End);
    end_.beginEditBlock();
}

LogBoxSink::~LogBoxSink() {
    show();
    end_.endEditBlock();
}

void LogBoxSink::append(const Posting::RunLogEntry& entry) {
    if (!waiting_.isEmpty() || !end_.atStart()) {
        waiting_ += u'\n';  // the cursor makes a new paragraph of it
    }
    waiting_ += TextUtil::PictureControlChars(entry.line());
    if (entry.outcome == Posting::RunLogEntry::Outcome::Failed) {
        failures_ << TextUtil::PictureControlChars(entry.name + QStringLiteral(": ") +
                                                   entry.reason);
    }
}

void LogBoxSink::show() {
    insertWaiting();
    if (!std::exchange(unshown_, false)) {
        return;
    }
    QScrollBar* lines = box_->verticalScrollBar();
    const bool atLastLine = lines->value() == lines->maximum();
    // The document tells its views of an edit only when the edit block ends; joining the
    // ended block again keeps the whole run one step to undo.
    end_.endEditBlock();
    end_.joinPreviousEditBlock();
    if (atLastLine) {
        lines->setValue(lines->maximum());
    }
}

void LogBoxSink::insertWaiting() {
    if (waiting_.isEmpty()) {
        return;
    }
    end_.insertText(waiting_);
    waiting_.clear();
    unshown_ = true;
}
