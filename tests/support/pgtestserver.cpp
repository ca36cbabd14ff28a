/*
 * Builds and drives a private PostgreSQL cluster by running the server's own command-line
 * programs. start() finds them, hands the folder to the server's user, runs initdb, writes the
 * access rules and launches on a free port; later calls rely on the binDir_ and port_ it leaves
 * behind. SQL goes through psql over the Unix socket as the superuser, and the calls that make
 * databases and roles or turn TLS on build on execute(). Data, socket and log share one temporary
 * folder, which goes with the object. Failures give false and a text in `error`, but stop() only
 * warns and query() returns the text as its result.
 */
#include "support/pgtestserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include "support/pgtools.h"

namespace TestSupport {

namespace {

// A free port can be taken by someone else before the server binds it; start() tries again with
// another one when that happens.
const int kPortTries = 5;

// sun_path holds 108 bytes, and the server adds "/.s.PGSQL.<port>" to the folder.
const int kMaxSocketDirLength = 107 - 16;

// Doubles inner quotes, so a"b becomes "a""b". Quoting also keeps capitals, which PostgreSQL would
// otherwise fold to lower case.
QString QuoteIdentifier(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// Doubles inner apostrophes: it's becomes 'it''s'.
QString QuoteLiteral(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

// Escapes the characters that divide a URI, so a slash becomes %2F and an @ in a password becomes
// %40 instead of ending the password early.
QString Encoded(const QString& part) {
    return QString::fromLatin1(QUrl::toPercentEncoding(part));
}

// Gives what was appended to the file after `offset`. A file that cannot be opened gives an empty
// result, which the caller's search treats as no match.
QByteArray ReadFrom(const QString& path, qint64 offset) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset)) {
        return {};
    }
    return file.readAll();
}

}  // namespace

PgTestServer::PgTestServer() : dir_(QDir::tempPath() + QStringLiteral("/postsw-pg-XXXXXX")) {}

// This body runs before dir_ is destroyed, so the server has been told to stop before its folder
// is removed.
PgTestServer::~PgTestServer() {
    // The cluster is thrown away with the folder, so there is nothing worth a clean shutdown.
    stop(true);
}

QString PgTestServer::superuser() const {
    return QStringLiteral("postgres");
}

QString PgTestServer::dataDir() const {
    return dir_.filePath(QStringLiteral("data"));
}

QString PgTestServer::logPath() const {
    return dir_.filePath(QStringLiteral("server.log"));
}

bool PgTestServer::start(QString* error) {
    if (!dir_.isValid()) {
        *error = QStringLiteral("cannot make a temporary folder: %1").arg(dir_.errorString());
        return false;
    }
    // initdb refuses a data folder with files in it. A start() that failed after initdb leaves the
    // folder behind, so a second call on the same object ends here too.
    if (QFileInfo::exists(dataDir())) {
        *error = QStringLiteral("the server was started already; restart() starts it again");
        return false;
    }
    // With a five-digit port the server adds 15 characters, so a plain ASCII folder of 91 gives a
    // path of 106, which still leaves room for the closing zero byte. A quote in the folder would
    // end the quoted option in startServer() early.
    if (socketDir().size() > kMaxSocketDirLength || socketDir().contains(QLatin1Char('\''))) {
        *error = QStringLiteral(
                     "the temporary folder %1 is too long or has a quote for a socket "
                     "folder; point TMPDIR at a shorter one")
                     .arg(socketDir());
        return false;
    }
    // The folder must change hands before initdb runs, since initdb makes the data folder inside
    // it as the server's user.
    binDir_ = PgBinDir(error);
    if (binDir_.isEmpty() || !HandToServerUser(dir_.path(), error)) {
        return false;
    }
    // The C locale makes sorting independent of the machine and keeps the server's messages in
    // English, which the log check below matches. The trust rules from initdb last only until
    // writeHba() replaces them.
    const ToolResult init =
        RunTool(binDir_ + QStringLiteral("/initdb"),
                {QStringLiteral("-D"), dataDir(), QStringLiteral("-U"), superuser(),
                 QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
                 QStringLiteral("UTF8"), QStringLiteral("--locale=C"), QStringLiteral("--no-sync")},
                dir_.path(), true);
    if (!init.ok) {
        *error = QStringLiteral("initdb failed: %1").arg(init.err);
        return false;
    }
    // The rules must be in place before the first launch, because the server reads them as it
    // starts.
    if (!writeHba(error)) {
        return false;
    }
    for (int attempt = 0; attempt < kPortTries; ++attempt) {
        port_ = FreeLoopbackPort();
        if (port_ == 0) {
            *error = QStringLiteral("no free TCP port on 127.0.0.1");
            return false;
        }
        // pg_ctl appends to the log, so its size is noted before each try. If the first try left
        // 2000 bytes, the second is judged only by what follows them; a log not yet made counts as
        // 0.
        const qint64 logSize = QFileInfo(logPath()).size();
        if (startServer(error)) {
            return true;
        }
        // Only a taken port is worth another try. Any other failure would come back on every port,
        // so it ends the loop with the message startServer() left.
        if (!ReadFrom(logPath(), logSize).contains("Address already in use")) {
            return false;
        }
    }
    // Every try met a taken port; `error` still holds the text of the last one.
    return false;
}

// The server takes the first rule that matches. Socket connections need no password and TCP ones
// do, so the superuser, who was given none, cannot log in over TCP. An address outside both rules
// is refused.
bool PgTestServer::writeHba(QString* error) const {
    QFile hba(dataDir() + QStringLiteral("/pg_hba.conf"));
    // Truncating keeps the file's owner, the server's user when the tests run as root.
    const QByteArray rules =
        "local all all trust\n"
        "host all all 127.0.0.1/32 scram-sha-256\n";
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) || hba.write(rules) != rules.size()) {
        *error = QStringLiteral("cannot write %1: %2").arg(hba.fileName(), hba.errorString());
        return false;
    }
    return true;
}

// Launches on the current port_ and waits up to 60 seconds until the server accepts connections.
// Port and socket folder are passed on the command line, not saved in the cluster, so each launch
// has to give them again.
bool PgTestServer::startServer(QString* error) {
    // pg_ctl hands these to the server through a shell, hence the quotes around the folder.
    const QString options = QStringLiteral(
                                "-c listen_addresses=127.0.0.1 -c port=%1 "
                                "-c unix_socket_directories='%2' -c fsync=off")
                                .arg(port_)
                                .arg(socketDir());
    const ToolResult started =
        RunTool(binDir_ + QStringLiteral("/pg_ctl"),
                {QStringLiteral("-D"), dataDir(), QStringLiteral("-l"), logPath(),
                 QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                 QStringLiteral("-o"), options, QStringLiteral("start")},
                dir_.path(), true);
    if (!started.ok) {
        *error = QStringLiteral("pg_ctl start failed: %1\nend of the server's log:\n%2")
                     .arg(started.err, logTail());
    }
    return started.ok;
}

void PgTestServer::stop(bool immediate) {
    // The server keeps this file while it runs and removes it on shutdown, so stopping before
    // start(), or twice, does nothing.
    if (!QFileInfo::exists(dataDir() + QStringLiteral("/postmaster.pid"))) {
        return;
    }
    // "fast" ends open sessions instead of waiting for them to leave. After "immediate" the next
    // launch has to recover from the write-ahead log. With -w the call returns once the server is
    // down, which restart() needs to reuse the port.
    const ToolResult stopped =
        RunTool(binDir_ + QStringLiteral("/pg_ctl"),
                {QStringLiteral("-D"), dataDir(), QStringLiteral("-m"),
                 immediate ? QStringLiteral("immediate") : QStringLiteral("fast"),
                 QStringLiteral("-w"), QStringLiteral("stop")},
                dir_.path(), true);
    if (!stopped.ok) {
        qWarning("pg_ctl stop failed: %s\nend of the server's log:\n%s", qPrintable(stopped.err),
                 qPrintable(logTail()));
    }
}

// Keeps port_, so URIs handed out earlier stay valid. Unlike start(), it tries no other port if
// this one has been taken meanwhile.
bool PgTestServer::restart(QString* error) {
    if (port_ == 0) {
        *error = QStringLiteral("the server was never started; start() makes it");
        return false;
    }
    stop();
    return startServer(error);
}

// Connects to the "postgres" database, which initdb makes, because a connection needs some
// existing database.
bool PgTestServer::createDatabase(const QString& name, QString* error) {
    return execute(QStringLiteral("postgres"),
                   QStringLiteral("CREATE DATABASE %1").arg(QuoteIdentifier(name)), error);
}

// `owner` must name an existing role, so createRole() comes first.
bool PgTestServer::createDatabase(const QString& name, const QString& owner, QString* error) {
    return execute(QStringLiteral("postgres"),
                   QStringLiteral("CREATE DATABASE %1 OWNER %2")
                       .arg(QuoteIdentifier(name), QuoteIdentifier(owner)),
                   error);
}

// Both values go in through one arg() call, which fills the markers in a single pass. With chained
// calls, a name containing "%2" would have the password put into it.
bool PgTestServer::createRole(const QString& name, const QString& password, QString* error) {
    return execute(QStringLiteral("postgres"),
                   QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2")
                       .arg(QuoteIdentifier(name), QuoteLiteral(password)),
                   error);
}

// The SQL goes to psql's standard input, where each statement commits by itself; given with -c,
// several would share one transaction, which CREATE DATABASE and ALTER SYSTEM refuse. Without
// ON_ERROR_STOP psql would go on after an error and still exit with 0. Statements before the
// failing one stay in effect.
bool PgTestServer::execute(const QString& database, const QString& sql, QString* error) {
    const ToolResult ran =
        RunTool(binDir_ + QStringLiteral("/psql"),
                {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                 QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"), socketUri(database),
                 QStringLiteral("-f"), QStringLiteral("-")},
                dir_.path(), false, sql.toUtf8());
    if (!ran.ok) {
        *error = QStringLiteral("psql failed on %1: %2").arg(database, ran.err);
    }
    return ran.ok;
}

// Columns are joined by "|" and rows by line ends, so SELECT 1, 'a' gives "1|a".
QString PgTestServer::query(const QString& database, const QString& sql) {
    const ToolResult ran =
        RunTool(binDir_ + QStringLiteral("/psql"),
                {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-At"),
                 QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"),
                 socketUri(database), QStringLiteral("-c"), sql},
                dir_.path(), false);
    if (!ran.ok) {
        return QStringLiteral("<error: %1>").arg(ran.err);
    }
    QString out = ran.out;
    // Only one line end goes, so those within the data survive. No rows and a single NULL or empty
    // value both come out as an empty string.
    if (out.endsWith(QLatin1Char('\n'))) {
        out.chop(1);
    }
    return out;
}

// True means that psql was started, not that it has connected; a failed login shows only in the
// process's output and exit code. The caller keeps `process` and ends the session by closing its
// input.
bool PgTestServer::startSession(QProcess& process, const QString& database, QString* error) {
    if (!StartTool(process, binDir_ + QStringLiteral("/psql"),
                   {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-At"),
                    QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"),
                    socketUri(database)},
                   dir_.path())) {
        *error = QStringLiteral("cannot run psql: %1").arg(process.errorString());
        return false;
    }
    return true;
}

QString PgTestServer::socketUri(const QString& database) const {
    // The host is left out of the authority and given as a parameter; libpq takes one that starts
    // with a slash as a socket folder. The single arg() call matters here: an encoded slash, %2F,
    // contains the marker "%2", which a chained call would replace.
    return QStringLiteral("postgresql:///%1?host=%2&port=%3&user=%4")
        .arg(Encoded(database), Encoded(socketDir()), QString::number(port_), Encoded(superuser()));
}

QString PgTestServer::tcpUri(const QString& database, const QString& user,
                             const QString& password) const {
    return QStringLiteral("postgresql://%1:%2@127.0.0.1:%3/%4")
        .arg(Encoded(user), Encoded(password), QString::number(port_), Encoded(database));
}

QString PgTestServer::tlsCertPath() const {
    return dataDir() + QStringLiteral("/server.crt");
}

bool PgTestServer::enableTls(QString* error) {
    // The key has no passphrase, since nobody is there to type one. The certificate names the IP
    // address itself, so a client that checks the host name accepts 127.0.0.1.
    const QString key = dataDir() + QStringLiteral("/server.key");
    // Made as the server's user, which has to own the key.
    const ToolResult made =
        RunTool(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                 QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-subj"),
                 QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                 QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-days"),
                 QStringLiteral("1"), QStringLiteral("-keyout"), key, QStringLiteral("-out"),
                 tlsCertPath()},
                dir_.path(), true);
    if (!made.ok) {
        *error = QStringLiteral("openssl could not make a certificate: %1").arg(made.err);
        return false;
    }
    // The server refuses a key that anyone but its owner can read.
    if (!QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = QStringLiteral("cannot make %1 private").arg(key);
        return false;
    }
    // ALTER SYSTEM saves the settings in the data folder, so TLS stays on after restart(). They
    // take effect together at the reload.
    const QString settings = QStringLiteral(
                                 "ALTER SYSTEM SET ssl_cert_file = %1;\n"
                                 "ALTER SYSTEM SET ssl_key_file = %2;\n"
                                 "ALTER SYSTEM SET ssl = on;\n"
                                 "SELECT pg_reload_conf();\n")
                                 .arg(QuoteLiteral(tlsCertPath()), QuoteLiteral(key));
    if (!execute(QStringLiteral("postgres"), settings, error)) {
        return false;
    }
    // The server rereads its settings a moment after it is told to; connections made before then
    // would still be refused TLS.
    for (int wait = 0; wait < 100; ++wait) {
        // Each query() is a new connection and so sees the settings the server now hands out. An
        // error text simply counts as "not yet".
        if (query(QStringLiteral("postgres"), QStringLiteral("SHOW ssl")) == QLatin1String("on")) {
            return true;
        }
        QThread::msleep(100);
    }
    *error =
        QStringLiteral("the server did not turn TLS on within 10 s\nend of the server's log:\n%1")
            .arg(logTail());
    return false;
}

QString PgTestServer::logTail() const {
    return LastLines(logPath());
}

}  // namespace TestSupport
