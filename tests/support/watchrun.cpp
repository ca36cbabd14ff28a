/*
 * Runs the watch as a child process and gathers its output, which the waits search from the start
 * of the run, so text printed before a wait began counts too.
 */
#include "support/watchrun.h"

#include <QElapsedTimer>

#include <signal.h>

namespace TestSupport {

bool WatchRun::start(const CliProgram& cli, const QStringList& args) {
    return cli.start(process_, QStringList{"watch"} + args);
}

WatchRun::~WatchRun() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished();
    }
}

bool WatchRun::waitForOut(const QString& text, int times) {
    return waitFor([&] { return out_.count(text) >= times; });
}

bool WatchRun::waitForErr(const QString& text) {
    return waitFor([&] { return err_.contains(text); });
}

bool WatchRun::stop(int signal) {
    kill(pid_t(process_.processId()), signal);
    const bool ended = process_.waitForFinished(20000);
    // Fetches what the program printed while it was ending.
    take();
    // A program killed by the signal counts as crashed, so this is true only if it handled the
    // signal and exited.
    return ended && process_.exitStatus() == QProcess::NormalExit;
}

bool WatchRun::waitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    take();
    while (!done()) {
        if (clock.elapsed() > 20000 || process_.state() == QProcess::NotRunning) {
            qWarning("stdout:\n%s\nstderr:\n%s", qPrintable(out_), qPrintable(err_));
            return false;
        }
        // This wait answers to stdout; text on stderr alone is picked up after 50 ms at the
        // latest.
        process_.waitForReadyRead(50);
        take();
    }
    return true;
}

void WatchRun::take() {
    out_ += QString::fromUtf8(process_.readAllStandardOutput());
    err_ += QString::fromUtf8(process_.readAllStandardError());
}

}  // namespace TestSupport
