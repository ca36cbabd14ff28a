#include "ui/runwatcher_p.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>
#include <utility>
#include <vector>

#include "ui/logboxsink_p.h"

namespace {

// How often the log box and the dialog are brought up to date: a person sees no finer steps,
// and every showing costs the box a layout and a repaint.
constexpr int kShowIntervalMs = 200;
constexpr int kDialogAfterMs = 1000;

int DialogCount(qint64 count) {
    return int(std::min<qint64>(count, INT_MAX));
}

}  // namespace

// Between the run's thread and the window's: the run's log entries, a batch at a time, its
// counts and the request to stop.
class RunWatcher::Relay final : public Posting::RunLogSink, public Posting::RunProgress {
public:
    // The run's thread.
    void append(const Posting::RunLogEntry& entry) override { batch_.push_back(entry); }
    void batchEnded() override {
        {
            const std::lock_guard lock(mutex_);
            handed_.insert(handed_.end(), std::make_move_iterator(batch_.begin()),
                           std::make_move_iterator(batch_.end()));
        }
        batch_.clear();
        if (!handing_.exchange(true)) {
            QMetaObject::invokeMethod(receiver_, onHanded_, Qt::QueuedConnection);
        }
    }
    void advanced(qint64 done, qint64 listed) override {
        listed_.store(listed, std::memory_order_relaxed);
        done_.store(done, std::memory_order_relaxed);
    }
    bool stopRequested() override { return stop_.load(std::memory_order_relaxed); }

    // The window's thread.
    /// `onHanded` is called on `receiver`'s thread once entries have been handed over.
    Relay(QObject* receiver, std::function<void()> onHanded)
        : receiver_(receiver), onHanded_(std::move(onHanded)) {}
    std::vector<Posting::RunLogEntry> take() {
        std::vector<Posting::RunLogEntry> taken;
        handing_.store(false);
        const std::lock_guard lock(mutex_);
        taken.swap(handed_);
        return taken;
    }
    /// Once the run has ended: what it logged after its last batch, if anything.
    std::vector<Posting::RunLogEntry> takeRest() {
        std::vector<Posting::RunLogEntry> rest = take();
        rest.insert(rest.end(), std::make_move_iterator(batch_.begin()),
                    std::make_move_iterator(batch_.end()));
        batch_.clear();
        return rest;
    }
    void requestStop() { stop_.store(true, std::memory_order_relaxed); }
    qint64 done() const { return done_.load(std::memory_order_relaxed); }
    qint64 listed() const { return listed_.load(std::memory_order_relaxed); }

private:
    QObject* const receiver_;
    const std::function<void()> onHanded_;
    std::atomic<bool> handing_{false};         // a call of onHanded_ is on its way
    std::vector<Posting::RunLogEntry> batch_;  // the run's own
    std::mutex mutex_;
    std::vector<Posting::RunLogEntry> handed_;  // under mutex_
    std::atomic<qint64> done_{0};
    std::atomic<qint64> listed_{0};
    std::atomic<bool> stop_{false};
};

RunWatcher::RunWatcher(QWidget* window, QPlainTextEdit* logBox, const QString& folder,
                       QFuture<StorePtr> store, StoreOpener reopen, Run run)
    : folder_(QDir::toNativeSeparators(folder)),
      run_(std::move(run)),
      dialog_(QStringLiteral("Opening the customer database...\n") + folder_,
              QStringLiteral("Cancel"), 0, 0, window),
      relay_(std::make_unique<Relay>(this, [this] { takeEntries(); })) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    logBox->clear();
    log_ = std::make_unique<LogBoxSink>(logBox);

    // Not modal: a dialog that blocks the window would keep the window manager's close from it.
    // The window's inputs take none during the run anyway.
    dialog_.setWindowTitle(window->windowTitle());
    dialog_.setMinimumDuration(kDialogAfterMs);
    auto* bar = new QProgressBar(&dialog_);
    bar->setFormat(QStringLiteral("%v of %m"));
    dialog_.setBar(bar);
    connect(&dialog_, &QProgressDialog::canceled, this, &RunWatcher::requestStop);
    // The dialog counts the time to its showing from its first value.
    dialog_.setValue(0);
    shows_.setInterval(kShowIntervalMs);
    connect(&shows_, &QTimer::timeout, this, &RunWatcher::show);
    shows_.start();

    connect(&opening_, &QFutureWatcher<StorePtr>::finished, this,
            [this] { storeReady(opening_.future().takeResult()); });
    connect(&posting_, &QFutureWatcher<Posted>::finished, this, &RunWatcher::posted);
    if (!store.isFinished()) {
        opening_.setFuture(std::move(store));  // this run's try
        return;
    }
    StorePtr ready = store.takeResult();
    if (ready->openStatus().ok()) {
        storeReady(std::move(ready));
        return;
    }
    // A database that was made or mended since the last try is taken up now.
    opening_.setFuture(QtConcurrent::run(std::move(reopen)));
}

RunWatcher::~RunWatcher() {
    if (postingStarted_ && !ended_) {
        relay_->requestStop();
        posting_.waitForFinished();
    }
    if (busyCursor_) {
        QApplication::restoreOverrideCursor();
    }
}

void RunWatcher::requestStop() {
    relay_->requestStop();
    if (!ended_ && !postingStarted_) {
        // Still waiting for the store: nothing to commit, so the run ends now and the opening
        // goes on for the next run.
        disconnect(&opening_, nullptr, this, nullptr);
        outcome_.summary.stopped = true;
        store_ = opening_.future();
        finish();
    }
}

void RunWatcher::storeReady(StorePtr store) {
    postingStarted_ = true;
    dialog_.setLabelText(QStringLiteral("Posting notices...\n") + folder_);
    posting_.setFuture(QtConcurrent::run([this, store = std::move(store)]() mutable {
        Posted posted{run_(*store, *relay_, *relay_), nullptr};
        posted.store = std::move(store);
        return posted;
    }));
}

void RunWatcher::posted() {
    Posted posted = posting_.future().takeResult();
    outcome_.summary = posted.summary;
    outcome_.store = posted.store->openStatus();
    store_ = QtFuture::makeReadyFuture(std::move(posted.store));
    for (const Posting::RunLogEntry& entry : relay_->takeRest()) {
        log_->append(entry);
    }
    finish();
}

void RunWatcher::finish() {
    ended_ = true;
    shows_.stop();
    outcome_.failures = log_->failures();
    log_.reset();
    dialog_.reset();
    dialog_.hide();
    QApplication::restoreOverrideCursor();
    busyCursor_ = false;
    emit finished();
}

void RunWatcher::takeEntries() {
    if (log_ == nullptr) {
        return;  // a handover that came after the run's end, which took every entry
    }
    for (const Posting::RunLogEntry& entry : relay_->take()) {
        log_->append(entry);
    }
    log_->insertWaiting();
}

void RunWatcher::show() {
    takeEntries();
    log_->show();
    dialog_.setMaximum(DialogCount(relay_->listed()));
    // A value of 0 would start the dialog's clock again.
    if (const qint64 done = relay_->done(); done > 0) {
        dialog_.setValue(DialogCount(done));
    }
    // The hourglass says that nothing can be clicked; once the dialog offers Cancel, the
    // pointer says that the program works on and still listens.
    if (dialog_.isVisible() && QApplication::overrideCursor()->shape() == Qt::WaitCursor) {
        QApplication::changeOverrideCursor(Qt::BusyCursor);
    }
}
