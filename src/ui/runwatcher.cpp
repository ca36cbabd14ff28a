#include "ui/runwatcher_p.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>
#include <thread>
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

RunWatcher::RunWatcher(QWidget* window, LogBoxSink& log)
    : dialog_(QStringLiteral("Posting notices..."), QStringLiteral("Cancel"), 0, 0, window),
      log_(log),
      relay_(std::make_unique<Relay>(&dialog_, [this] { takeEntries(); })) {
    dialog_.setWindowTitle(window->windowTitle());
    dialog_.setWindowModality(Qt::WindowModal);
    dialog_.setMinimumDuration(kDialogAfterMs);
    auto* bar = new QProgressBar(&dialog_);
    bar->setFormat(QStringLiteral("%v of %m"));
    dialog_.setBar(bar);
    QObject::connect(&dialog_, &QProgressDialog::canceled, [this] { requestStop(); });
}

RunWatcher::~RunWatcher() {
    if (busyCursor_) {
        QApplication::restoreOverrideCursor();
    }
}

Posting::RunSummary RunWatcher::watch(const Run& run) {
    // The dialog counts the time to its showing from its first value.
    dialog_.setValue(0);
    QEventLoop loop;
    QTimer shows;
    shows.setInterval(kShowIntervalMs);
    QObject::connect(&shows, &QTimer::timeout, [this] { show(); });
    shows.start();
    Posting::RunSummary summary;
    std::thread runner([&] {
        summary = run(*relay_, *relay_);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The loop also ends when the program is told to quit: the run then stops as if cancelled.
    requestStop();
    runner.join();
    for (const Posting::RunLogEntry& entry : relay_->takeRest()) {
        log_.append(entry);
    }
    return summary;
}

void RunWatcher::requestStop() {
    relay_->requestStop();
}

void RunWatcher::takeEntries() {
    for (const Posting::RunLogEntry& entry : relay_->take()) {
        log_.append(entry);
    }
    log_.insertWaiting();
}

void RunWatcher::show() {
    takeEntries();
    log_.show();
    dialog_.setMaximum(DialogCount(relay_->listed()));
    // A value of 0 would start the dialog's clock again.
    if (const qint64 done = relay_->done(); done > 0) {
        dialog_.setValue(DialogCount(done));
    }
    // The hourglass says that nothing can be clicked; once the dialog offers Cancel, the
    // pointer says that the program works on and still listens.
    if (!busyCursor_ && dialog_.isVisible()) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        busyCursor_ = true;
    }
}
