#include "support/cliprogram.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace TestSupport {
namespace {

// Waits for the program to end, and takes what it printed.
CliResult Finish(QProcess& process) {
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {-1, QString::fromUtf8(process.readAllStandardOutput()),
                QStringLiteral("postsw-cli did not end within two minutes")};
    }
    const int exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {exitCode, QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace

CliProgram::CliProgram() {
    ready_ = program_.isValid() && QFile::copy(QStringLiteral(POSTSW_CLI_PATH), executable());
    if (!ready_) {
        qWarning("cannot copy %s to %s", POSTSW_CLI_PATH, qPrintable(executable()));
    }
}

QString CliProgram::executable() const {
    return program_.path() + QStringLiteral("/postsw-cli");
}

CliResult CliProgram::run(const QStringList& args) const {
    QProcess process;
    if (!start(process, args)) {
        return {-1, QString(), process.errorString()};
    }
    return Finish(process);
}

CliResult CliProgram::runUnprivileged(const QStringList& args) const {
#ifdef Q_OS_UNIX
    if (::geteuid() == 0) {
        QFile::setPermissions(program_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                   QFileDevice::WriteOther | QFileDevice::ExeOther);
        QProcess process;
        // Started in a folder that the user may enter, as a shell would leave it.
        process.setWorkingDirectory(QStringLiteral("/"));
        process.start(QStringLiteral("runuser"),
                      QStringList{"-u", "nobody", "--", executable()} + args);
        if (!process.waitForStarted()) {
            return {-1, QString(), process.errorString()};
        }
        return Finish(process);
    }
#endif
    return run(args);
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
