/*
 * Runs the command-line program from a private copy and hands back its exit code and output. The
 * constructor makes the copy, run() drives it to its end through RunToEnd(), and start() leaves a
 * running process with the caller.
 */
#include "support/cliprogram.h"

#include <QFile>

namespace TestSupport {

CliProgram::CliProgram() {
    // The copy is tried only in a valid folder.
    ready_ = program_.isValid() && QFile::copy(QStringLiteral(POSTSW_CLI_PATH), executable());
    if (!ready_) {
        qWarning("cannot copy %s to %s", POSTSW_CLI_PATH, qPrintable(executable()));
    }
}

QString CliProgram::executable() const {
    return program_.path() + QStringLiteral("/postsw-cli");
}

CliResult RunToEnd(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted()) {
        qWarning("cannot start %s: %s", qPrintable(program), qPrintable(process.errorString()));
        return {-1, QString(), process.errorString()};
    }
    if (!process.waitForFinished(120000)) {
        // The second wait collects the killed process, and what it had printed by then is still
        // returned.
        process.kill();
        process.waitForFinished();
        return {-1, QString::fromUtf8(process.readAllStandardOutput()),
                program + QStringLiteral(" did not end within two minutes")};
    }
    // exitCode() means nothing after a crash, so a crash also gives -1, here with the program's
    // own error output.
    const int exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {exitCode, QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

CliResult CliProgram::run(const QStringList& args) const {
    return RunToEnd(executable(), args);
}

bool CliProgram::start(QProcess& process, const QStringList& args) const {
    process.start(executable(), args);
    if (!process.waitForStarted()) {
        qWarning("cannot start %s: %s", qPrintable(executable()),
                 qPrintable(process.errorString()));
        return false;
    }
    return true;
}

}  // namespace TestSupport
