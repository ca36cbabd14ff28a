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

class PgSession {
public:
    /// Reads `uri` with libpq's own parser; connects only on connect().
    explicit PgSession(QString uri);
    ~PgSession();
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    /// Connects, or connects again after the connection was lost, and sets the session up:
    /// commits wait until the server has the rows on disk, READ COMMITTED, UTF-8.
    Customer::StoreStatus connect();
    bool connected() const;
    /// Forgets the connection, so that the next connect() makes a new one.
    void disconnect();

    /// Runs `sql` with text parameters. The result is null when the statement failed; the
    /// failure is then in `status`.
    PgResult exec(const char* sql, const std::vector<QByteArray>& parameters,
                  Customer::StoreStatus* status);
    PgResult execPrepared(const char* name, const std::vector<QByteArray>& parameters,
                          Customer::StoreStatus* status);
    Customer::StoreStatus prepare(const char* name, const QString& sql);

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
