// A throwaway PostgreSQL server for the tests of the PostgreSQL customer store: its own cluster in
// a temporary folder, reached over a Unix socket in that folder (trusted, as the superuser) and
// over TCP on 127.0.0.1 at a free port (with a password).
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace TestSupport {

class PgTestServer {
public:
    PgTestServer();
    ~PgTestServer();
    PgTestServer(const PgTestServer&) = delete;
    PgTestServer& operator=(const PgTestServer&) = delete;

    /// Makes a new cluster and starts its server; on failure `error` says why, with the tools'
    /// messages and the end of the server's log.
    bool start(QString* error);
    /// `immediate` stops the server without a checkpoint, as a crash would.
    void stop(bool immediate = false);
    /// Starts the server again on the same cluster, socket folder and port.
    bool restart(QString* error);

    QString socketDir() const { return dir_.path(); }
    int port() const { return port_; }
    QString superuser() const;

    bool createDatabase(const QString& name, QString* error);
    /// A database that `owner` owns, so that the role can make tables in it.
    bool createDatabase(const QString& name, const QString& owner, QString* error);
    /// A role that can log in with `password`, which is needed over TCP.
    bool createRole(const QString& name, const QString& password, QString* error);
    /// Runs `sql` (one statement or several) as the superuser, stopping at the first error.
    bool execute(const QString& database, const QString& sql, QString* error);
    /// psql's unaligned, tuples-only output of `sql` without the last line end, or
    /// "<error: ...>" with psql's messages.
    QString query(const QString& database, const QString& sql);
    /// Starts psql on `database`, reading statements from the process's standard input as they
    /// are written, for a session that stays open while the test goes on.
    bool startSession(QProcess& process, const QString& database, QString* error);

    /// The superuser's connection over the Unix socket, in libpq's URI form.
    QString socketUri(const QString& database) const;
    QString tcpUri(const QString& database, const QString& user, const QString& password) const;

    /// Turns TLS on for TCP connections with a new self-signed certificate for 127.0.0.1.
    bool enableTls(QString* error);
    /// The certificate for libpq's sslrootcert once TLS is on.
    QString tlsCertPath() const;

    QString dataDir() const;
    QString logPath() const;

private:
    bool startServer(QString* error);
    bool writeHba(QString* error) const;
    QString logTail() const;

    QTemporaryDir dir_;
    QString binDir_;
    int port_ = 0;
};

}  // namespace TestSupport
