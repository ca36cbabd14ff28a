// What the main window shows of a posting run while it goes: the log box filling as batches are
// committed, and, once the run has taken about a second, a progress dialog whose Cancel (or
// Escape) stops the run after the notice in hand.
#pragma once

#include <QElapsedTimer>
#include <QProgressDialog>

#include "posting/postingrun.h"

class LogBoxSink;
class QWidget;

// The run goes on the window's own thread: the store stays with the thread that opened it, as
// Qt's database connections require, and the log box is written where it lives, with no lock and
// no copy of the lines. Between two files the watcher gives the event loop a turn, at most every
// 50 ms, so that the window repaints and a click on Cancel is heard, and every 200 ms lets the
// log box show its new lines; a file that takes long to read holds the window for that long.
class RunWatcher final : public Posting::RunProgress {
public:
    /// The dialog is modal to `window`; `log` is the sink the run writes to.
    RunWatcher(QWidget* window, LogBoxSink& log);
    ~RunWatcher() override;

    void advanced(qint64 done, qint64 listed) override;
    bool stopRequested() override;

    /// Stops the run after the notice in hand, as Cancel does.
    void requestStop() { stopRequested_ = true; }

private:
    void giveTurn(qint64 done);

    QProgressDialog dialog_;
    LogBoxSink& log_;
    QElapsedTimer sinceTurn_;
    QElapsedTimer sinceShown_;
    bool busyCursor_ = false;
    bool stopRequested_ = false;
};
