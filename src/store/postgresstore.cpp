// The customer store on a PostgreSQL server. The saves of a batch are held here and sent at the
// commit as one INSERT ... ON CONFLICT DO NOTHING, so that a taken key never aborts it; the rows
// that the server returns are the ones this run added. The insert goes with the transaction's
// begin and end in one pipeline, so that a batch costs one round trip, and as an unnamed
// statement: behind a connection pooler in transaction mode, a statement prepared by name would
// stay on a server connection that the pooler hands to other clients, and a change to the
// table would leave it stale.
#include "store/postgresstore_p.h"

#include <QHash>
#include <QRandomGenerator>
#include <QStringList>
#include <QThread>

#include <optional>

#include "customer/customerkey.h"
#include "customer/notopenstore.h"
#include "store/pgrows_p.h"
#include "store/pgsession_p.h"
#include "store/postgrestable_p.h"
#include "store/schema.h"
#include "store/schemastatements_p.h"

namespace Store {
namespace {

using namespace Customer;

// A batch that the server chose as a deadlock victim, that met a lock it could not wait for, or
// whose connection was lost, is tried this many times in all before its notices fail; so is the
// open.
constexpr int kTries = 5;
// The wait before the second try after a busy failure; it doubles before each further try.
constexpr int kFirstWaitMs = 50;

constexpr int kFetchRows = 1000;

QString ColumnList() {
    QStringList names;
    for (const CustomerField& field : kCustomerFields) {
        names << PgQuoted(field.name);
    }
    return names.join(QStringLiteral(", "));
}

const char* ArrayType(ValueKind kind) {
    switch (kind) {
        case ValueKind::Copies:
            return "smallint[]";
        case ValueKind::Amount:
            return "numeric[]";
        case ValueKind::Text:
            break;
    }
    return "text[]";
}

// Rows go in as one array per column. They are inserted in key order, the same in every
// writer, so that two writers over the same notices never wait for each other in a circle; the
// first of equal keys in posting order is the one kept. An identity value would then follow the
// key order, so where the table records the order of posting each row takes its number from the
// column's sequence first, in the order of the saves.
QString InsertStatement(bool recordsPostingOrder) {
    QStringList arrays;
    for (size_t i = 0; i < kCustomerFields.size(); ++i) {
        arrays << QStringLiteral("$%1::%2").arg(i + 1).arg(
            QLatin1String(ArrayType(kCustomerFields[i].kind)));
    }
    const QString columns = ColumnList();
    const QString rows = QStringLiteral("unnest(%1) WITH ORDINALITY AS r(%2, postsw_order)")
                             .arg(arrays.join(QStringLiteral(", ")), columns);
    const QString keyOrder = QStringLiteral(
        "ORDER BY \"Registration_ID\", \"Compuserve_ID\", \"Program\", postsw_order ON CONFLICT DO "
        "NOTHING RETURNING \"Registration_ID\", \"Compuserve_ID\", \"Program\"");
    if (!recordsPostingOrder) {
        return QStringLiteral("INSERT INTO \"Customer\" (%1) SELECT %1 FROM %2 %3")
            .arg(columns, rows, keyOrder);
    }
    return QStringLiteral(
               "INSERT INTO \"Customer\" (%1, \"Posted\") OVERRIDING SYSTEM VALUE SELECT %1, "
               "posted FROM (SELECT *, nextval(pg_get_serial_sequence('\"Customer\"', 'Posted')) "
               "AS posted FROM %2 ORDER BY postsw_order) AS numbered %3")
        .arg(columns, rows, keyOrder);
}

// A text array literal: every element quoted, with backslashes and quotes escaped.
void AppendElement(QByteArray& array, const QByteArray& element) {
    array += array.isEmpty() ? "{\"" : ",\"";
    for (const char c : element) {
        if (c == '"' || c == '\\') {
            array += '\\';
        }
        array += c;
    }
    array += '"';
}

QByteArray ElementText(const FieldValue& value) {
    if (const auto* text = std::get_if<QString>(&value)) {
        return text->toUtf8();
    }
    if (const auto* copies = std::get_if<qint16>(&value)) {
        return QByteArray::number(*copies);
    }
    return DecimalText(std::get<Currency>(value));
}

// Waits before try `next` (2 to kTries) after a busy failure: 50 ms, doubled for each further
// try, each ±50%, so that writers that met on a lock do not meet again at once. The waits add
// up to at most 1,125 ms.
void WaitBeforeTry(int next) {
    const int wait = kFirstWaitMs << (next - 2);
    QThread::msleep(ulong(wait / 2 + QRandomGenerator::global()->bounded(wait + 1)));
}

class PostgresStore final : public CustomerStore {
public:
    explicit PostgresStore(const QString& uri) : session_(uri) {}

    StoreStatus open() {
        return retried([this] { return checkTable(); });
    }

    StoreStatus openStatus() const override { return StoreStatus::success(); }

    StoreStatus saveRow(const CustomerRow& row) override {
        if (StoreStatus kinds = CheckFieldKinds(row); !kinds.ok()) {
            return kinds;
        }
        for (size_t i = 0; i < row.size(); ++i) {
            const auto* text = std::get_if<QString>(&row[i]);
            if (text != nullptr && text->contains(QChar(0))) {
                return StoreStatus::failure(
                    StoreError::RowRefused,
                    QStringLiteral("the value of %1 holds a NUL character, which the server "
                                   "cannot store")
                        .arg(QLatin1String(kCustomerFields[i].name)));
            }
        }
        held_.push_back(row);
        if (inBatch_) {
            return StoreStatus::success();
        }
        const BatchResult sent = send(Keep::Rows);
        if (!sent.status.ok()) {
            return sent.status;
        }
        if (!sent.refused.empty()) {
            return sent.refused.begin()->second;
        }
        return sent.added.front() ? StoreStatus::success()
                                  : StoreStatus::failure(StoreError::DuplicateKey,
                                                         QStringLiteral("the key is taken"));
    }

    StoreResult<qint64> rowCount() override {
        StoreStatus status;
        const PgResult count = execOnAnyConnection("SELECT count(*) FROM \"Customer\"", &status);
        if (!status.ok()) {
            return status;
        }
        return QByteArray(PQgetvalue(count.get(), 0, 0)).toLongLong();
    }

    StoreStatus ping() override {
        StoreStatus status;
        execOnAnyConnection("SELECT 1 FROM \"Customer\" LIMIT 0", &status);
        return status;
    }

    StoreStatus beginBatch() override {
        held_.clear();
        StoreStatus status;
        inBatch_ = ensureConnected(&status);
        return status;
    }

    BatchResult commitBatch() override {
        inBatch_ = false;
        return send(Keep::Rows);
    }

    BatchResult trialCommit() override {
        inBatch_ = false;
        return send(Keep::Nothing);
    }

    void rollbackBatch() override {
        held_.clear();
        inBatch_ = false;
    }

    StoreStatus readRows(const std::function<bool(const CustomerRow&)>& take) override {
        // A cursor hands the rows over a thousand at a time.
        const QString select =
            QStringLiteral("DECLARE postsw_rows NO SCROLL CURSOR FOR SELECT %1 FROM \"Customer\"%2")
                .arg(PgRowColumns(),
                     hasPostingOrder_ ? QStringLiteral(" ORDER BY \"Posted\"") : QString());
        StoreStatus status;
        execOnAnyConnection("BEGIN", &status);
        if (status.ok()) {
            session_.exec(select.toUtf8().constData(), {}, &status);
        }
        CustomerRow row;
        bool wanted = true;
        while (status.ok() && wanted) {
            const QByteArray fetch =
                "FETCH " + QByteArray::number(kFetchRows) + " FROM postsw_rows";
            const PgResult rows = session_.exec(fetch.constData(), {}, &status);
            const int count = status.ok() ? PQntuples(rows.get()) : 0;
            for (int r = 0; r < count && wanted; ++r) {
                ReadPgRow(rows.get(), r, 0, row);
                wanted = take(row);
            }
            if (count < kFetchRows) {
                break;
            }
        }
        StoreStatus ended;
        session_.exec(status.ok() ? "COMMIT" : "ROLLBACK", {}, &ended);
        return status.ok() ? ended : status;
    }

private:
    StoreStatus checkTable() {
        const StoreStatus checked = CheckCustomerTable(session_, &hasPostingOrder_);
        if (checked.ok()) {
            insertSql_ = InsertStatement(hasPostingOrder_).toUtf8();
        }
        return checked;
    }

    bool ensureConnected(StoreStatus* status) {
        *status = session_.connected() ? StoreStatus::success() : session_.connect();
        return status->ok();
    }

    // Runs `attempt` on a connection, up to kTries times: at once on a new connection after the
    // old one was lost (a connection that the server dropped between batches, by a restart or
    // an idle timeout, shows only when it is used), after a wait after a busy failure. A server
    // that cannot be reached ends the tries.
    StoreStatus retried(const std::function<StoreStatus()>& attempt) {
        StoreStatus status;
        for (int tried = 1; tried <= kTries; ++tried) {
            if (tried > 1 && status.error == StoreError::Busy) {
                WaitBeforeTry(tried);
            }
            if (!ensureConnected(&status)) {
                return status;
            }
            status = attempt();
            if (status.ok() || (status.error != StoreError::Busy && session_.connected())) {
                return status;
            }
        }
        return status;
    }

    // Runs `sql`, a statement that can start over on its own, and runs it once more on a new
    // connection when the old one turns out to be lost: a connection that the server dropped
    // while the store was idle (a restart, an idle timeout) shows only when it is used.
    PgResult execOnAnyConnection(const char* sql, StoreStatus* status) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!ensureConnected(status)) {
                break;
            }
            PgResult result = session_.exec(sql, {}, status);
            if (status->ok() || session_.connected()) {
                return result;
            }
        }
        return PgResult(nullptr, &PQclear);
    }

    enum class Keep { Rows, Nothing };

    // Sends the held rows in one transaction that is committed, or rolled back, so that the
    // server decides every duplicate as a commit would and keeps nothing. Sending again after a
    // lost connection is safe: if the lost attempt was committed after all, its rows come back
    // as taken keys and their notices are passed over as duplicates, never claimed twice.
    BatchResult send(Keep keep) {
        BatchResult result;
        std::vector<CustomerRow> rows;
        rows.swap(held_);
        if (rows.empty()) {
            return result;
        }
        const Rows all{rows, 0, rows.size()};
        std::vector<PgStatement> statements = PgSession::beginWriting();
        statements.push_back({insertSql_, Arrays(all)});
        statements.push_back({EndOf(keep), {}});
        result.status = retried([&] {
            StoreStatus status;
            const std::vector<PgResult> results = session_.pipeline(statements, &status);
            if (status.ok()) {
                result.added.clear();
                MarkAdded(all, results[statements.size() - 2].get(), &result.added);
                return status;
            }
            rollBackFailed();
            if (status.error != StoreError::RowRefused) {
                return status;
            }
            result = sendAroundRefused(rows, status, keep);
            return result.status;
        });
        return result;
    }

    // The rows `first` to `last` - 1 of a batch.
    struct Rows {
        const std::vector<CustomerRow>& batch;
        size_t first;
        size_t last;
    };

    // A row that the server refuses for its own sake makes the whole statement fail without
    // saying which row it was. The batch then goes again in one transaction, in halves, each
    // under a savepoint, and a half that fails is halved again, down to the rows at fault: they
    // are refused with their own reason, and every other row goes in as it would alone. A batch
    // with one such row costs about two statements per halving, some 20 round trips for 500
    // rows. Measured at 10,000 notices with one row in 500 refused, on a Unix socket: 0.8 s,
    // where a savepoint per row (a round trip per row) took 3.0 s and a clean run 0.35 s.
    BatchResult sendAroundRefused(const std::vector<CustomerRow>& rows, const StoreStatus& refusal,
                                  Keep keep) {
        BatchResult result;
        result.added.assign(rows.size(), false);
        if (rows.size() == 1) {
            result.refused[0] = refusal;
            return result;
        }
        std::vector<Rows> parts;
        pushHalves({rows, 0, rows.size()}, &parts);
        session_.pipeline(PgSession::beginWriting(), &result.status);
        while (result.status.ok() && !parts.empty()) {
            const Rows part = parts.back();
            parts.pop_back();
            StoreStatus status;
            const std::vector<PgResult> results =
                session_.pipeline({{"SAVEPOINT postsw_part", {}},
                                   {insertSql_, Arrays(part)},
                                   {"RELEASE SAVEPOINT postsw_part", {}}},
                                  &status);
            if (status.ok()) {
                MarkAdded(part, results[1].get(), &result.added);
            } else if (status.error != StoreError::RowRefused) {
                result.status = status;
            } else {
                session_.exec("ROLLBACK TO SAVEPOINT postsw_part; RELEASE SAVEPOINT postsw_part",
                              {}, &result.status);
                if (part.last - part.first == 1) {
                    result.refused[part.first] = status;
                } else {
                    pushHalves(part, &parts);
                }
            }
        }
        if (result.status.ok()) {
            session_.exec(EndOf(keep), {}, &result.status);
        }
        if (!result.status.ok()) {
            rollBackFailed();
            result.added.clear();
            result.refused.clear();
        }
        return result;
    }

    // The two halves of `rows` onto `parts`, a stack: the first half is taken first, so that the
    // parts go in the order of posting.
    static void pushHalves(const Rows& rows, std::vector<Rows>* parts) {
        const size_t middle = rows.first + (rows.last - rows.first) / 2;
        parts->push_back({rows.batch, middle, rows.last});
        parts->push_back({rows.batch, rows.first, middle});
    }

    static const char* EndOf(Keep keep) { return keep == Keep::Rows ? "COMMIT" : "ROLLBACK"; }

    // Rolls back a transaction that a failed statement left open.
    void rollBackFailed() {
        if (session_.inTransaction()) {
            StoreStatus ended;
            session_.exec("ROLLBACK", {}, &ended);
        }
    }

    // The rows as one array per column.
    static std::vector<QByteArray> Arrays(const Rows& rows) {
        std::vector<QByteArray> arrays(kCustomerFields.size());
        for (size_t r = rows.first; r < rows.last; ++r) {
            const CustomerRow& row = rows.batch[r];
            for (size_t i = 0; i < row.size(); ++i) {
                AppendElement(arrays[i], ElementText(row[i]));
            }
        }
        for (QByteArray& array : arrays) {
            array += '}';
        }
        return arrays;
    }

    // Marks in `added` (one entry per row of the batch) the rows that `inserted` returned.
    static void MarkAdded(const Rows& rows, PGresult* inserted, std::vector<bool>* added) {
        QHash<CustomerKey, int> returned;
        for (int r = 0; r < PQntuples(inserted); ++r) {
            ++returned[CustomerKey{QString::fromUtf8(PQgetvalue(inserted, r, 0)),
                                   QString::fromUtf8(PQgetvalue(inserted, r, 1)),
                                   QString::fromUtf8(PQgetvalue(inserted, r, 2))}];
        }
        added->resize(rows.batch.size());
        for (size_t r = rows.first; r < rows.last; ++r) {
            const auto found = returned.find(KeyOf(rows.batch[r]));
            const bool isNew = found != returned.end() && found.value() > 0;
            if (isNew) {
                --found.value();
            }
            (*added)[r] = isNew;
        }
    }

    PgSession session_;
    QByteArray insertSql_;
    std::vector<CustomerRow> held_;
    bool inBatch_ = false;
    bool hasPostingOrder_ = false;
};

}  // namespace

std::unique_ptr<CustomerStore> OpenPostgresStore(const QString& uri) {
    auto store = std::make_unique<PostgresStore>(uri);
    const StoreStatus opened = store->open();
    if (!opened.ok()) {
        // A store that is not open says so itself; any other failure keeps its kind and code.
        return std::make_unique<NotOpenStore>(
            opened.error == StoreError::NotOpen ? opened.message : opened.describe());
    }
    return store;
}

bool CreatePostgresTable(const QString& uri, QString* error) {
    PgSession session(uri);
    StoreStatus status = session.connect();
    if (status.ok()) {
        const PgResult found =
            session.exec("SELECT to_regclass('\"Customer\"') IS NOT NULL", {}, &status);
        if (status.ok() && PQgetvalue(found.get(), 0, 0)[0] == 't') {
            *error = QStringLiteral(
                         "a table \"Customer\" is already there in %1; it is left as "
                         "it is")
                         .arg(session.displayLocation());
            return false;
        }
    }
    if (status.ok()) {
        session.exec("BEGIN", {}, &status);
        for (const QString& statement : SchemaStatements(kPostgresSchemaSql)) {
            if (status.ok()) {
                session.exec(statement.toUtf8().constData(), {}, &status);
            }
        }
        StoreStatus ended;
        session.exec(status.ok() ? "COMMIT" : "ROLLBACK", {}, &ended);
        if (status.ok()) {
            status = ended;
        }
    }
    if (!status.ok()) {
        *error = status.describe();
    }
    return status.ok();
}

}  // namespace Store
