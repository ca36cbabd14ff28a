// What the main window shows of a posting run while it goes: the log box filling as batches are
// committed, and, once the run has taken about a second, a progress dialog whose Cancel (or
// Escape) stops the run after the notice in hand.
#pragma once

#include <QProgressDialog>

#include <functional>
#include <memory>

#include "posting/postingrun.h"

class LogBoxSink;
class QWidget;

// The run goes on a thread of its own while the window's thread keeps the event loop: the window
// repaints and hears Cancel at once, and the log box lays out its lines while the run posts the
// next ones instead of in between. The store goes with the run: while it goes, only the run's
// thread touches it (the engines' connections, SQLite's and libpq's, may serve one thread after
// another). The run hands over the entries of each committed batch, which the window's thread
// puts into the log box's text at once; every 200 ms it lets the box show them and brings the
// dialog's count up to date.
class RunWatcher final {
public:
    /// The dialog is modal to `window`; `log` is the window's sink of the run's log.
    RunWatcher(QWidget* window, LogBoxSink& log);
    ~RunWatcher();

    /// A posting run that writes its log to the sink and reports to the watcher it is given.
    using Run = std::function<Posting::RunSummary(Posting::RunLogSink&, Posting::RunProgress&)>;

    /// Makes `run` on its own thread and keeps the window going until it has ended; every entry
    /// it logged is in the window's sink by then.
    Posting::RunSummary watch(const Run& run);

    /// Stops the run after the notice in hand, as Cancel does.
    void requestStop();

private:
    class Relay;

    void takeEntries();
    void show();

    QProgressDialog dialog_;
    LogBoxSink& log_;
    std::unique_ptr<Relay> relay_;
    bool busyCursor_ = false;
};
