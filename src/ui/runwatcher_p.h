// The main window's posting run from the click to its end: the store made ready off the window's
// thread, the run on a thread of the pool, the log box filling as batches are committed, the busy
// pointer, and, once the run has taken about a second, a progress dialog whose Cancel (or
// Escape) stops the run after the notice in hand.
#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QProgressDialog>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include "customer/customerstore.h"
#include "posting/postingrun.h"

class LogBoxSink;
class QPlainTextEdit;
class QWidget;

// What a run of the window came to, for its summary box.
struct RunOutcome {
    Posting::RunSummary summary;
    QStringList failures;  // one line per failed notice: its path and its reason
    /// The state of the store the run posted into; none when it stopped before its store was
    /// ready.
    std::optional<Customer::StoreStatus> store;
};

// The store goes into the run: from the click to the run's end the window holds none, so its
// thread cannot touch the store while the run's thread posts into it (the engines' connections,
// SQLite's and libpq's, may serve one thread after another, never two at once). A store still
// being opened, as a server that never answers keeps it, is waited for with the dialog up, and
// Cancel or a close ends the run at once: the opening goes on, and the next run takes it.
//
// The window's thread keeps its event loop throughout: it repaints, hears Cancel and a close at
// once, and lays out the log box's lines while the run posts the next ones. The run hands over
// the entries of each committed batch, which go into the box's text at once; every 200 ms the box
// shows them and the dialog's count is brought up to date. The watcher alone sets the busy
// pointer and takes it back.
class RunWatcher final : public QObject {
    Q_OBJECT

public:
    using StorePtr = std::unique_ptr<Customer::CustomerStore>;
    /// Opens the store; called on a thread of the pool.
    using StoreOpener = std::function<StorePtr()>;
    /// A posting run into the store that writes its log to the sink and reports to the watcher.
    using Run = std::function<Posting::RunSummary(Customer::CustomerStore&, Posting::RunLogSink&,
                                                  Posting::RunProgress&)>;

    /// Clears `logBox` and starts the run: once `store` is ready (opened again with `reopen` when
    /// it was ready and not open), `run` on a thread of the pool. The dialog is `window`'s and
    /// names `folder`. finished() once the run has ended, which may come from the dialog's own
    /// signal: connect to it queued to end the watcher.
    RunWatcher(QWidget* window, QPlainTextEdit* logBox, const QString& folder,
               QFuture<StorePtr> store, StoreOpener reopen, Run run);
    /// A run that has not ended is stopped after the notice in hand and waited for.
    ~RunWatcher() override;

    /// Stops the run after the notice in hand, as Cancel does; a run that waits for its store
    /// ends at once.
    void requestStop();

    /// Once finished: what the run came to.
    const RunOutcome& outcome() const { return outcome_; }
    /// Once finished: the store, ready, or still being opened when the run stopped first.
    QFuture<StorePtr> takeStore() { return std::move(store_); }

signals:
    void finished();

private:
    class Relay;
    struct Posted {
        Posting::RunSummary summary;
        StorePtr store;
    };

    void storeReady(StorePtr store);
    void posted();
    void finish();
    void takeEntries();
    void show();

    const QString folder_;
    const Run run_;
    QProgressDialog dialog_;
    std::unique_ptr<LogBoxSink> log_;  // until the run has ended
    std::unique_ptr<Relay> relay_;
    QTimer shows_;
    QFutureWatcher<StorePtr> opening_;
    QFutureWatcher<Posted> posting_;
    bool busyCursor_ = true;  // the watcher's override of the pointer is set
    bool postingStarted_ = false;
    bool ended_ = false;
    RunOutcome outcome_;
    QFuture<StorePtr> store_;
};
