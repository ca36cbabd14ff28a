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

/// Runs `program` to its end. A program that cannot be started or does not end within two
/// minutes gives exit code -1, with the reason in `err`.
CliResult RunToEnd(const QString& program, const QStringList& args);

class CliProgram {
public:
    CliProgram();

    /// Whether the copy of the program is in place; a test checks this before it runs it.
    [[nodiscard]] bool isReady() const { return ready_; }
    const ProgramFolder& folder() const { return program_; }
    QString executable() const;

    /// Runs the program to its end, as RunToEnd does.
    CliResult run(const QStringList& args) const;
    /// Starts the program and returns once it runs; false, with a warning, when it cannot start.
    [[nodiscard]] bool start(QProcess& process, const QStringList& args) const;

private:
    ProgramFolder program_;
    bool ready_ = false;
};

}  // namespace TestSupport
