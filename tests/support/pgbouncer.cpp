/*
 * Runs a pgbouncer daemon in front of a test's PostgreSQL server. start writes the configuration
 * for a free port, launches the program, learns the daemon's process ID from its pid file and
 * waits until the port answers; when that fails it clears up and tries another port. The daemon
 * detaches itself and is no child of the test, so pid_ is the only hold on it: stop and the
 * waiting loops work through signals to that ID.
 */
#include "support/pgbouncer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>

#include <cerrno>
#include <csignal>

#include "support/pgtestserver.h"
#include "support/pgtools.h"

namespace TestSupport {
namespace {

const int kPortTries = 5;
const int kWaitMs = 10000;

// Debian installs it for the system's administrator, outside a user's PATH.
QString PgBouncerProgram() {
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("pgbouncer"));
    return onPath.isEmpty()
               ? QStandardPaths::findExecutable(QStringLiteral("pgbouncer"), {"/usr/sbin"})
               : onPath;
}

// Signal 0 delivers nothing and only checks that the process exists. EPERM means that it does but
// belongs to another user, which still counts as alive.
bool Alive(qint64 pid) {
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

PgBouncer::PgBouncer(const PgTestServer& server)
    : server_(server), dir_(QDir::tempPath() + QStringLiteral("/postsw-pgbouncer-XXXXXX")) {}

PgBouncer::~PgBouncer() {
    stop();
}

// Each single arg() fills the lowest marker left: the socket folder %1, the server's port %2,
// pgbouncer's own port %3. The last call fills %4 and %5 together, so that a percent sign in the
// folder's path is not taken for a marker. port_ must be set before this runs.
bool PgBouncer::writeConfig(const QString& poolMode, QString* error) const {
    // pgbouncer reads both files as the server's user, which owns the folder.
    const QString config = QStringLiteral(
                               "[databases]\n"
                               "* = host=%1 port=%2\n"
                               "[pgbouncer]\n"
                               "listen_addr = 127.0.0.1\n"
                               "listen_port = %3\n"
                               "unix_socket_dir =\n"
                               "auth_type = trust\n"
                               "auth_file = %4/users.txt\n"
                               "pool_mode = %5\n"
                               "default_pool_size = 2\n"
                               "max_client_conn = 100\n"
                               "logfile = %4/pgbouncer.log\n"
                               "pidfile = %4/pgbouncer.pid\n")
                               .arg(server_.socketDir())
                               .arg(server_.port())
                               .arg(port_)
                               .arg(dir_.path(), poolMode);
    // Even with auth_type trust, pgbouncer accepts only users that its auth_file lists, hence the
    // entry for the superuser.
    for (const auto& [name, text] : {std::pair{QStringLiteral("pgbouncer.ini"), config},
                                     {QStringLiteral("users.txt"),
                                      QStringLiteral("\"%1\" \"\"\n").arg(server_.superuser())}}) {
        // Made anew for each file, so that its destructor has flushed and closed the file before
        // pgbouncer is launched.
        QFile file(dir_.filePath(name));
        const QByteArray bytes = text.toUtf8();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size()) {
            *error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
            return false;
        }
    }
    return true;
}

bool PgBouncer::start(const QString& poolMode, QString* error) {
    const QString program = PgBouncerProgram();
    if (program.isEmpty()) {
        *error = QStringLiteral(
            "no pgbouncer program; install the pgbouncer package "
            "(scripts/setup.sh does)");
        return false;
    }
    // Comes before the first launch, because the daemon itself must create its log and its pid
    // file in this folder.
    if (!dir_.isValid() || !HandToServerUser(dir_.path(), error)) {
        return false;
    }
    // Another process may take the port between the moment it was found free and pgbouncer's own
    // bind, so each attempt picks a new one and writes the configuration again. A failed write
    // ends the start at once, since another port would not cure it.
    for (int attempt = 0; attempt < kPortTries; ++attempt) {
        port_ = FreeLoopbackPort();
        if (!writeConfig(poolMode, error)) {
            return false;
        }
        // pgbouncer refuses to run as root; -d makes it a daemon that writes its process ID.
        const ToolResult started =
            RunTool(program, {QStringLiteral("-d"), dir_.filePath(QStringLiteral("pgbouncer.ini"))},
                    dir_.path(), true);
        QFile pidFile(dir_.filePath(QStringLiteral("pgbouncer.pid")));
        QDeadlineTimer deadline(kWaitMs);
        // The launched program can return before the daemon has written its pid file, so the file
        // is waited for; a failed launch skips the wait.
        while (started.ok && !pidFile.exists() && !deadline.hasExpired()) {
            QThread::msleep(10);
        }
        if (started.ok && pidFile.open(QIODevice::ReadOnly)) {
            pid_ = pidFile.readAll().trimmed().toLongLong();
        }
        if (pid_ > 0 && waitUntilListening()) {
            return true;
        }
        // Ends a daemon that runs but does not answer, and removes its pid file, which the next
        // attempt would otherwise take for its own. The error text is replaced each time, so the
        // caller sees that of the last attempt.
        stop();
        *error = QStringLiteral("pgbouncer did not start: %1\nend of its log:\n%2")
                     .arg(started.err, logTail());
    }
    return false;
}

bool PgBouncer::waitUntilListening() const {
    QDeadlineTimer deadline(kWaitMs);
    // Stops as soon as the process is gone, so that a daemon that quit, for instance because its
    // port was taken, does not cost the full ten seconds.
    while (Alive(pid_) && !deadline.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), quint16(port_));
        if (probe.waitForConnected(1000)) {
            return true;
        }
        QThread::msleep(10);
    }
    return false;
}

void PgBouncer::stop() {
    // Makes a second call harmless, such as the destructor's after an explicit stop. It also keeps
    // 0 and negative numbers from kill, which would take them for whole process groups.
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_t(pid_), SIGTERM);
    // waitpid works only for children, so the end of the daemon is found by polling. After ten
    // seconds SIGKILL follows, which a process cannot ignore.
    QDeadlineTimer deadline(kWaitMs);
    while (Alive(pid_) && !deadline.hasExpired()) {
        QThread::msleep(10);
    }
    if (Alive(pid_)) {
        ::kill(pid_t(pid_), SIGKILL);
    }
    pid_ = 0;
    QFile::remove(dir_.filePath(QStringLiteral("pgbouncer.pid")));
}

QString PgBouncer::uri(const QString& database) const {
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3")
        .arg(server_.superuser(), QString::number(port_), database);
}

QString PgBouncer::logTail() const {
    return LastLines(dir_.filePath(QStringLiteral("pgbouncer.log")));
}

}  // namespace TestSupport
