#include "ui/runwatcher.h"

#include <QApplication>
#include <QProgressBar>

#include <algorithm>
#include <climits>

#include "ui/logboxsink.h"

namespace {

// How often the event loop gets a turn: often enough that a click on Cancel and a repaint are
// answered at once, seldom enough that the turns cost the run next to nothing.
constexpr qint64 kTurnIntervalMs = 50;
// How often the log box and the dialog's count are brought up to date: a person sees no finer
// steps, and every showing costs the box a layout and a repaint.
constexpr qint64 kShowIntervalMs = 200;
constexpr int kDialogAfterMs = 1000;

int DialogCount(qint64 count) {
    return int(std::min<qint64>(count, INT_MAX));
}

}  // namespace

RunWatcher::RunWatcher(QWidget* window, LogBoxSink& log)
    : dialog_(QStringLiteral("Posting notices..."), QStringLiteral("Cancel"), 0, 0, window),
      log_(log) {
    dialog_.setWindowTitle(window->windowTitle());
    dialog_.setWindowModality(Qt::WindowModal);
    dialog_.setMinimumDuration(kDialogAfterMs);
    auto* bar = new QProgressBar(&dialog_);
    bar->setFormat(QStringLiteral("%v of %m"));
    dialog_.setBar(bar);
}

RunWatcher::~RunWatcher() {
    if (busyCursor_) {
        QApplication::restoreOverrideCursor();
    }
}

void RunWatcher::advanced(qint64 done, qint64 listed) {
    if (done == 0) {
        // The dialog counts the time to its showing from its first value.
        dialog_.setMaximum(DialogCount(listed));
        dialog_.setValue(0);
        sinceTurn_.start();
        sinceShown_.start();
    } else if (done < listed && sinceTurn_.elapsed() >= kTurnIntervalMs) {
        giveTurn(done);
    }
}

bool RunWatcher::stopRequested() {
    return stopRequested_ || dialog_.wasCanceled();
}

void RunWatcher::giveTurn(qint64 done) {
    if (sinceShown_.elapsed() >= kShowIntervalMs) {
        log_.show();
        dialog_.setValue(DialogCount(done));
        sinceShown_.restart();
    }
    QCoreApplication::processEvents();
    // The hourglass says that nothing can be clicked; once the dialog offers Cancel, the
    // pointer says that the program works on and still listens.
    if (!busyCursor_ && dialog_.isVisible()) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        busyCursor_ = true;
    }
    sinceTurn_.restart();
}
