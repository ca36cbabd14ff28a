// Debian's pgbouncer in front of a test server, as a team puts a connection pooler in front of a
// shared one: its own configuration in a temporary folder, listening on 127.0.0.1 at a free
// port, and reaching the server over its Unix socket with at most two server connections per
// database, so that the clients take turns on them. Clients log in as the server's superuser.
#pragma once

#include <QString>
#include <QTemporaryDir>

namespace TestSupport {

class PgTestServer;

class PgBouncer {
public:
    explicit PgBouncer(const PgTestServer& server);
    ~PgBouncer();
    PgBouncer(const PgBouncer&) = delete;
    PgBouncer& operator=(const PgBouncer&) = delete;

    /// Starts pgbouncer with `poolMode` ("session", "transaction"); on failure `error` says
    /// why, with the end of its log.
    bool start(const QString& poolMode, QString* error);
    /// Stops it by its process ID, if it runs.
    void stop();

    /// A connection to `database` through the pooler, in libpq's URI form.
    QString uri(const QString& database) const;

private:
    bool writeConfig(const QString& poolMode, QString* error) const;
    bool waitUntilListening() const;
    QString logTail() const;

    const PgTestServer& server_;
    QTemporaryDir dir_;
    int port_ = 0;
    qint64 pid_ = 0;
};

}  // namespace TestSupport
