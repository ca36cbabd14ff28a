// A running `postsw-cli watch` and all it has printed so far, for the tests of the watch.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

#include "support/cliprogram.h"

namespace TestSupport {

class WatchRun {
public:
    /// Starts `postsw-cli watch` with `args`; false when it cannot start.
    [[nodiscard]] bool start(const CliProgram& cli, const QStringList& args);
    ~WatchRun();

    const QString& out() const { return out_; }
    const QString& err() const { return err_; }
    int exitCode() const { return process_.exitCode(); }

    /// Waits until stdout holds `text` `times` times; false after 20 seconds.
    [[nodiscard]] bool waitForOut(const QString& text, int times = 1);
    [[nodiscard]] bool waitForErr(const QString& text);
    /// Sends `signal` and waits for the program to end by itself.
    [[nodiscard]] bool stop(int signal);

private:
    bool waitFor(const std::function<bool()>& done);
    void take();

    QProcess process_;
    QString out_;
    QString err_;
};

}  // namespace TestSupport
