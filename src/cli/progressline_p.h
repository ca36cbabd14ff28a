// The line on stderr that tells a person how far a long run has got: the files done of those
// listed, the rate and the time left, rewritten in place so that it never scrolls.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTextStream>

namespace Cli {

class ProgressLine {
public:
    enum class Show {
        Never,
        // Only when stderr is a terminal and the run has taken more than a second, so that a
        // short run and a script's log look as if there were no such line.
        OnTerminal,
        // From the first file, wherever stderr goes.
        Always,
    };

    /// `items` names what a run goes through: "files", "messages".
    ProgressLine(QTextStream& err, Show show, QString items);

    /// `done` of `listed` items are through; 0 starts a new run.
    void update(qint64 done, qint64 listed);
    /// Takes the line away, so that the next text starts at the left margin.
    void clear();
    /// Puts back the line that clear() took away, below the text written since.
    void restore();

private:
    void draw(const QString& text);

    QTextStream& err_;
    bool shown_;
    QString items_;
    qint64 delayMs_;
    QElapsedTimer run_;
    QElapsedTimer drawn_;
    QString text_;         // the run's last line; empty before its first
    qsizetype width_ = 0;  // of the line on screen; 0 when none is
};

}  // namespace Cli
