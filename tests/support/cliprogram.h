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

    const ProgramFolder& folder() const { return program_; }
    QString executable() const;

    /// Runs the program to its end.
    CliResult run(const QStringList& args) const;
    /// Starts the program and returns at once.
    void start(QProcess& process, const QStringList& args) const;

private:
    ProgramFolder program_;
};

}  // namespace TestSupport
