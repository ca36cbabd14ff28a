/*
 * Finds the PostgreSQL programs and runs them in a controlled environment. PgBinDir() picks their
 * folder, preferring Debian's layout over pg_config. RunTool() and StartTool() both go through
 * Start(), which cleans the environment and, for a root caller that asks for it, switches to the
 * server's user; RunTool() then waits and collects the output, while StartTool() leaves the
 * process to its caller. The remaining helpers find a port, read a log's end and hand over a
 * folder.
 */
#include "support/pgtools.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <pwd.h>
#include <unistd.h>

namespace TestSupport {

namespace {

const char kServerUser[] = "postgres";

// All three are required because a client-only installation has psql but no server programs.
bool HasServer(const QString& dir) {
    return QFileInfo(dir + QStringLiteral("/initdb")).isExecutable() &&
           QFileInfo(dir + QStringLiteral("/pg_ctl")).isExecutable() &&
           QFileInfo(dir + QStringLiteral("/psql")).isExecutable();
}

// Debian keeps each major version in a folder of its own, and a machine may have several.
QString NewestDebianBinDir() {
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    // Sorts newest first by number: 16 comes before 9, where plain text order would put 9 first.
    std::sort(versions.begin(), versions.end(),
              [&](const QString& a, const QString& b) { return numeric.compare(a, b) > 0; });
    for (const QString& version : versions) {
        const QString dir = root.filePath(version + QStringLiteral("/bin"));
        // The newest folder may hold only client programs, so the search goes on to older ones.
        if (HasServer(dir)) {
            return dir;
        }
    }
    return {};
}

// The client library's pg_config may belong to a newer release than any server here, so it is
// only asked when Debian's layout has none.
QString PgConfigBinDir() {
    QProcess process;
    process.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
    // A pg_config that is not installed ends here too, as the wait fails when nothing was started.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        return {};
    }
    const QString dir = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    return HasServer(dir) ? dir : QString();
}

// Settings such as PGHOST, PGPORT or PGSSLMODE in the caller's environment would silently point
// the tools at another server or change how they connect.
QProcessEnvironment ToolEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys()) {
        if (name.startsWith(QStringLiteral("PG"))) {
            env.remove(name);
        }
    }
    // Matches RunTool(), which decodes output as UTF-8, and the UTF-8 SQL that the test server
    // sends.
    env.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
    return env;
}

bool Start(QProcess& process, const QString& program, const QStringList& args,
           const QString& workDir, bool asServerUser) {
    process.setProcessEnvironment(ToolEnvironment());
    // The server's user may not be allowed into the caller's folder, and the tools look there.
    process.setWorkingDirectory(workDir);
    if (asServerUser && ServerNeedsOwnUser()) {
        // The "--" ends runuser's own options, so that a -D or -U in `args` reaches `program`.
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QLatin1String(kServerUser),
                                  QStringLiteral("--"), program} +
                          args);
    } else {
        process.start(program, args);
    }
    // Under runuser this only tells that runuser started; a missing `program` shows up later as a
    // failing exit code.
    return process.waitForStarted(30000);
}

}  // namespace

QString PgBinDir(QString* error) {
    QString dir = NewestDebianBinDir();
    if (dir.isEmpty()) {
        dir = PgConfigBinDir();
    }
    if (dir.isEmpty()) {
        *error = QStringLiteral(
            "no PostgreSQL server found in /usr/lib/postgresql/*/bin nor at pg_config --bindir; "
            "install the postgresql package (scripts/setup.sh does)");
    }
    return dir;
}

// Port 0 lets the system choose. The probe closes on return, which frees the port for the server.
int FreeLoopbackPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

QString LastLines(const QString& path, int count) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    // Trimming first keeps a final line end from counting as an empty line. With `count` 20, 25
    // lines start at index 5, and 3 lines at 0 rather than -17.
    return QString::fromUtf8(lines.mid(std::max<qsizetype>(0, lines.size() - count)).join('\n'));
}

bool ServerNeedsOwnUser() {
    return geteuid() == 0;
}

// Changes the owner of the folder alone, not of what is in it, so it must be called before files
// are made there. Without root there is nothing to do and it succeeds.
bool HandToServerUser(const QString& path, QString* error) {
    if (!ServerNeedsOwnUser()) {
        return true;
    }
    const passwd* user = getpwnam(kServerUser);
    if (user == nullptr) {
        *error = QStringLiteral(
                     "the tests run as root, which the PostgreSQL server refuses, and there is "
                     "no '%1' user to run it as; install the postgresql package")
                     .arg(QLatin1String(kServerUser));
        return false;
    }
    if (chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid) != 0) {
        *error =
            QStringLiteral("cannot give %1 to the '%2' user: %3")
                .arg(path, QLatin1String(kServerUser), QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    return true;
}

bool StartTool(QProcess& process, const QString& program, const QStringList& args,
               const QString& workDir) {
    return Start(process, program, args, workDir, false);
}

// Waits up to two minutes, longer than the 60 seconds pg_ctl gives a starting server, so pg_ctl
// can report its own timeout first.
ToolResult RunTool(const QString& program, const QStringList& args, const QString& workDir,
                   bool asServerUser, const QByteArray& input) {
    QProcess process;
    if (!Start(process, program, args, workDir, asServerUser)) {
        return {false, {}, QStringLiteral("cannot run %1: %2").arg(program, process.errorString())};
    }
    process.write(input);
    // psql reading a script from standard input runs until the input ends; left open, it would
    // wait until the time limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        process.kill();
        // Waits for the killed process to be gone, since a QProcess must not be destroyed while
        // its program runs.
        process.waitForFinished();
        return {false, {}, QStringLiteral("%1 did not finish within two minutes").arg(program)};
    }
    ToolResult result;
    // The exit code means something only after a normal exit, so a crash is checked separately.
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    // Makes sure that a failure carries some message even when the program printed none.
    if (!result.ok && result.err.isEmpty()) {
        result.err =
            QStringLiteral("%1 ended with exit code %2").arg(program).arg(process.exitCode());
    }
    return result;
}

}  // namespace TestSupport
