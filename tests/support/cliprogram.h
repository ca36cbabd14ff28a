// postsw-cli as a user runs it: a copy of the program in a temporary folder of its own, so that
// it posts into the database of that folder.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include "support/programfolder.h"

namespace TestSupport {

struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};

class CliProgram {
public:
    CliProgram();

    /// Whether the copy of the program is in place; a test checks this before it runs it.
    [[nodiscard]] bool isReady() const { return ready_; }
    const ProgramFolder& folder() const { return program_; }
    QString executable() const;

    /// Runs the program to its end. A program that cannot be started or does not end within
    /// two minutes gives exit code -1, with the reason in `err`.
    CliResult run(const QStringList& args) const;
    /// Starts the program and returns once it runs; false, with a warning, when it cannot start.
    [[nodiscard]] bool start(QProcess& process, const QStringList& args) const;
    /// Runs the program as a user whom file permissions bind: as nobody (through runuser) when
    /// the tests run as root, as CI's do. The program's folder is opened to every user for it,
    /// work file and default database included, so whatever else that user is to reach is the
    /// test's to open.
    CliResult runUnprivileged(const QStringList& args) const;

private:
    ProgramFolder program_;
    bool ready_ = false;
};

}  // namespace TestSupport
