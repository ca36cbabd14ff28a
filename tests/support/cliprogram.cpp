#include "support/cliprogram.h"

#include <QFile>
#include <QTest>

namespace TestSupport {

CliProgram::CliProgram() {
    QVERIFY(QFile::copy(QStringLiteral(POSTSW_CLI_PATH), executable()));
}

QString CliProgram::executable() const {
    return program_.path() + QStringLiteral("/postsw-cli");
}

CliResult CliProgram::run(const QStringList& args) const {
    QProcess process;
    start(process, args);
    process.waitForFinished(120000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

void CliProgram::start(QProcess& process, const QStringList& args) const {
    process.start(executable(), args);
    QVERIFY(process.waitForStarted());
}

}  // namespace TestSupport
