#include "store/pgsession_p.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <climits>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

#include "store/databaselocation.h"

namespace Store {
namespace {

using Customer::StoreError;
using Customer::StoreStatus;

// Waiting forever for a host that does not answer would hang the window.
constexpr char kDefaultConnectTimeoutSeconds[] = "10";
constexpr char kSqlStatePrefix[] = "SQLSTATE ";

// libpq writes the server's notices to stderr unless told otherwise; they say nothing the
// program does not already report.
void IgnoreNotice(void*, const char*) {}

// Waits until `socket` is ready for what PQconnectPoll asked; false when the deadline passed.
bool WaitForSocket(int socket, bool reading, const QDeadlineTimer& deadline) {
    pollfd watched{};
    watched.fd = socket;
    watched.events = reading ? POLLIN : POLLOUT;
    for (;;) {
        const qint64 left = deadline.remainingTime();
        const int timeout = left < 0 ? -1 : int(std::min<qint64>(left, INT_MAX));
#ifdef _WIN32
        const int ready = WSAPoll(&watched, 1, timeout);
#else
        const int ready = poll(&watched, 1, timeout);
#endif
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // A failed wait is left to PQconnectPoll, which reports what is wrong with the socket.
        return ready != 0;
    }
}

// When a connection attempt gives up: libpq leaves connect_timeout to the caller of
// PQconnectPoll, so it is read as libpq itself reads it (0 waits for ever, less than 2 s is 2 s).
QDeadlineTimer ConnectDeadline(PGconn* conn) {
    int seconds = 0;
    PQconninfoOption* options = PQconninfo(conn);
    for (const PQconninfoOption* option = options; option != nullptr && option->keyword != nullptr;
         ++option) {
        if (qstrcmp(option->keyword, "connect_timeout") == 0 && option->val != nullptr) {
            seconds = QByteArray(option->val).toInt();
        }
    }
    PQconninfoFree(options);
    return seconds > 0 ? QDeadlineTimer(std::max(seconds, 2) * 1000) : QDeadlineTimer::Forever;
}

StoreError KindOf(const QByteArray& sqlState) {
    if (sqlState == "23505") {
        return StoreError::DuplicateKey;
    }
    // Deadlock victim, serialization failure, lock not available, statement cancelled.
    if (sqlState == "40P01" || sqlState == "40001" || sqlState == "55P03" || sqlState == "57014") {
        return StoreError::Busy;
    }
    // A value that its column cannot take (too long, not in the database's encoding, out of
    // range), a check or a constraint that the row fails, or a key too long for its index: the
    // row's own fault, which another row would not meet.
    if (sqlState.startsWith("22") || sqlState.startsWith("23") || sqlState == "54000") {
        return StoreError::RowRefused;
    }
    return StoreError::Engine;
}

// libpq's own failures carry no SQLSTATE; class 08 is a failed connection, and 57P01 to 57P03
// a server that is shutting down, has crashed or is still starting.
bool IsConnectionLoss(const QByteArray& sqlState) {
    return sqlState.isEmpty() || sqlState.startsWith("08") || sqlState == "57P01" ||
           sqlState == "57P02" || sqlState == "57P03";
}

// libpq takes the parameters as C strings, which stay in `parameters`.
std::vector<const char*> ValuesOf(const std::vector<QByteArray>& parameters) {
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const QByteArray& parameter : parameters) {
        values.push_back(parameter.constData());
    }
    return values;
}

}  // namespace

PgSession::PgSession(QString uri) : uri_(std::move(uri)) {
    char* error = nullptr;
    // libpq's parser messages may quote the whole location, password included: never shown.
    PQconninfoOption* options = PQconninfoParse(uri_.toUtf8().constData(), &error);
    PQfreemem(error);
    if (options != nullptr) {
        parsed_ = true;
        for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
            if (qstrcmp(option->keyword, "password") == 0 && option->val != nullptr) {
                password_ = option->val;
            }
        }
        PQconninfoFree(options);
    }
}

PgSession::~PgSession() {
    disconnect();
}

void PgSession::disconnect() {
    if (conn_ != nullptr) {
        PQfinish(conn_);
        conn_ = nullptr;
    }
}

bool PgSession::connected() const {
    return conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK;
}

StoreStatus PgSession::connect() {
    disconnect();
    if (!parsed_) {
        return StoreStatus::failure(
            StoreError::NotOpen,
            QStringLiteral("%1 is not a valid PostgreSQL location").arg(displayLocation()));
    }
    const QByteArray uri = uri_.toUtf8();
    // The location comes after these defaults, so that what it sets wins over them, and before
    // the encoding, which every text the program sends and reads relies on. The encoding goes
    // with the start of the connection, where a pooler keeps it for this client alone.
    const char* const keywords[] = {"connect_timeout", "fallback_application_name", "dbname",
                                    "client_encoding", nullptr};
    const char* const values[] = {kDefaultConnectTimeoutSeconds, "postsw", uri.constData(), "UTF8",
                                  nullptr};
    // Connected step by step, so that the notices are ignored before the server's first
    // message: settings of the role or database that it cannot use come as warnings then.
    conn_ = PQconnectStartParams(keywords, values, 1);
    const auto failed = [this](const QString& what) {
        const StoreStatus failure = connectionFailure(what);
        disconnect();
        return failure;
    };
    const QString cannot = QStringLiteral("cannot connect to %1").arg(displayLocation());
    if (conn_ == nullptr || PQstatus(conn_) == CONNECTION_BAD) {
        return failed(cannot);
    }
    PQsetNoticeProcessor(conn_, IgnoreNotice, nullptr);
    const QDeadlineTimer deadline = ConnectDeadline(conn_);
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    while (polling == PGRES_POLLING_READING || polling == PGRES_POLLING_WRITING) {
        if (!WaitForSocket(PQsocket(conn_), polling == PGRES_POLLING_READING, deadline)) {
            return failed(cannot + QStringLiteral(": timeout expired"));
        }
        polling = PQconnectPoll(conn_);
    }
    if (polling != PGRES_POLLING_OK) {
        return failed(cannot);
    }
    return StoreStatus::success();
}

PgResult PgSession::exec(const char* sql, const std::vector<QByteArray>& parameters,
                         StoreStatus* status) {
    if (conn_ == nullptr) {
        *status = notConnected();
        return PgResult(nullptr, &PQclear);
    }
    if (parameters.empty()) {
        return checked(PQexec(conn_, sql), status);
    }
    const std::vector<const char*> values = ValuesOf(parameters);
    return checked(
        PQexecParams(conn_, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0),
        status);
}

std::vector<PgResult> PgSession::pipeline(const std::vector<PgStatement>& statements,
                                          StoreStatus* status) {
    std::vector<PgResult> results;
    if (conn_ == nullptr) {
        *status = notConnected();
        return results;
    }
    bool sent = PQenterPipelineMode(conn_) == 1;
    for (const PgStatement& statement : statements) {
        const std::vector<const char*> values = ValuesOf(statement.parameters);
        sent = sent && PQsendQueryParams(conn_, statement.sql.constData(), int(values.size()),
                                         nullptr, values.data(), nullptr, nullptr, 0) == 1;
    }
    if (!sent || PQpipelineSync(conn_) != 1) {
        *status = connectionFailure(QStringLiteral("cannot send to %1").arg(displayLocation()));
        disconnect();
        return results;
    }
    *status = StoreStatus::success();
    // Each statement's results end with a null; the sync's own result ends them all. After a
    // failure the server passes over the statements up to the sync, which come back aborted.
    results.emplace_back(nullptr, &PQclear);
    for (;;) {
        PGresult* result = PQgetResult(conn_);
        if (result == nullptr) {
            if (results.size() > statements.size()) {
                // More ends than statements, and still no sync: the connection is not sound.
                *status = connectionFailure(
                    QStringLiteral("the connection to %1 was lost").arg(displayLocation()));
                disconnect();
                return {};
            }
            results.emplace_back(nullptr, &PQclear);
            continue;
        }
        const ExecStatusType state = PQresultStatus(result);
        if (state == PGRES_PIPELINE_SYNC) {
            PQclear(result);
            break;
        }
        if (state == PGRES_PIPELINE_ABORTED) {
            PQclear(result);
            continue;
        }
        StoreStatus one;
        PgResult owned = checked(result, &one);
        if (status->ok() && !one.ok()) {
            *status = one;
        }
        if (conn_ == nullptr) {
            return {};  // the connection was lost
        }
        results.back() = std::move(owned);
    }
    PQexitPipelineMode(conn_);
    results.pop_back();  // the slot after the last statement's end
    return results;
}

bool PgSession::inTransaction() const {
    return conn_ != nullptr && PQtransactionStatus(conn_) != PQTRANS_IDLE;
}

std::vector<PgStatement> PgSession::beginWriting() {
    // A "Parsed" line promises that the row is kept: a server that acknowledges commits before
    // they are on disk would break that promise on a crash.
    return {{"BEGIN ISOLATION LEVEL READ COMMITTED", {}},
            {"SET LOCAL synchronous_commit TO on", {}}};
}

PgResult PgSession::checked(PGresult* result, StoreStatus* status) {
    PgResult owned(result, &PQclear);
    const ExecStatusType state = result != nullptr ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (state == PGRES_COMMAND_OK || state == PGRES_TUPLES_OK) {
        *status = StoreStatus::success();
        return owned;
    }
    const QByteArray sqlState =
        result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : QByteArray();
    if (PQstatus(conn_) != CONNECTION_OK || IsConnectionLoss(sqlState)) {
        *status = connectionFailure(
            QStringLiteral("the connection to %1 was lost").arg(displayLocation()));
        // libpq may still call the connection good until it reads from it again.
        disconnect();
        return PgResult(nullptr, &PQclear);
    }
    const QString message =
        scrubbed(QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)));
    *status = StoreStatus::failure(KindOf(sqlState), message,
                                   QLatin1String(kSqlStatePrefix) + QString::fromLatin1(sqlState));
    return PgResult(nullptr, &PQclear);
}

StoreStatus PgSession::notConnected() const {
    return StoreStatus::failure(StoreError::Engine,
                                QStringLiteral("no connection to %1").arg(displayLocation()));
}

StoreStatus PgSession::connectionFailure(const QString& what) const {
    // libpq puts its hints on lines of their own; a reason is one line in the run's log.
    const QString detail =
        conn_ != nullptr
            ? scrubbed(QString::fromUtf8(PQerrorMessage(conn_))
                           .split(u'\n', Qt::SkipEmptyParts)
                           .replaceInStrings(QRegularExpression(QStringLiteral("^\\s+")), QString())
                           .join(QStringLiteral("; ")))
            : QStringLiteral("out of memory");
    return StoreStatus::failure(StoreError::Engine,
                                detail.isEmpty() ? what : what + QStringLiteral(": ") + detail);
}

QString PgSession::displayLocation() const {
    return LocationForDisplay(uri_);
}

QString PgSession::scrubbed(const QString& text) const {
    if (password_.isEmpty()) {
        return text;
    }
    QString clean = text;
    clean.replace(QString::fromUtf8(password_), QStringLiteral("***"));
    return clean;
}

}  // namespace Store
