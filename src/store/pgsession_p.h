// One connection to a PostgreSQL server with the settings a posting run relies on, and the
// failures of its statements as store failures with every trace of the password taken out.
#pragma once

#include <QByteArray>
#include <QString>

#include <libpq-fe.h>

#include <memory>
#include <vector>

#include "customer/storestatus.h"

namespace Store {

// A statement's result; frees itself.
using PgResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

// One statement with its text parameters, for a pipeline.
struct PgStatement {
    QByteArray sql;
    std::vector<QByteArray> parameters;
};

class PgSession {
public:
    /// Reads `uri` with libpq's own parser; connects only on connect().
    explicit PgSession(QString uri);
    ~PgSession();
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    /// Connects, or connects again after the connection was lost, speaking UTF-8. Nothing else
    /// is set for the session: behind a connection pooler the server's session is shared with
    /// other clients, so each transaction that writes sets what it needs (beginWriting).
    Customer::StoreStatus connect();
    bool connected() const;
    /// Forgets the connection, so that the next connect() makes a new one.
    void disconnect();

    /// Runs `sql` with text parameters. The result is null when the statement failed; the
    /// failure is then in `status`.
    PgResult exec(const char* sql, const std::vector<QByteArray>& parameters,
                  Customer::StoreStatus* status);
    /// Sends `statements` at once, in one round trip, and reads all their results; none is a
    /// named statement, so nothing outlives the call on the server's side. On failure `status`
    /// holds the first statement's failure and the statements after it did not run; a
    /// transaction that they began is left open in its failed state, for the caller to roll
    /// back.
    std::vector<PgResult> pipeline(const std::vector<PgStatement>& statements,
                                   Customer::StoreStatus* status);
    /// Whether a transaction is open, failed or not.
    bool inTransaction() const;

    /// The statements that begin a transaction which writes: READ COMMITTED, and a commit that
    /// waits until the server has the rows on disk.
    static std::vector<PgStatement> beginWriting();

    /// The location with its password masked, for messages.
    QString displayLocation() const;
    /// `text` with the password replaced, for anything that reaches a person.
    QString scrubbed(const QString& text) const;

private:
    PgResult checked(PGresult* result, Customer::StoreStatus* status);
    Customer::StoreStatus connectionFailure(const QString& what) const;
    Customer::StoreStatus notConnected() const;

    QString uri_;
    QByteArray password_;  // from the URI, only to take it out of messages
    bool parsed_ = false;
    PGconn* conn_ = nullptr;
};

}  // namespace Store
