// The customer store on a PostgreSQL server. The saves of a batch are held here and sent at the
// commit as one INSERT ... ON CONFLICT DO NOTHING, so that a batch costs one round trip and a
// taken key never aborts it; the rows that the server returns are the ones this run added.
#include "store/postgresstore_p.h"

#include <QHash>
#include <QStringList>

#include <optional>

#include "customer/customerkey.h"
#include "customer/notopenstore.h"
#include "store/pgsession_p.h"
#include "store/schema.h"
#include "store/schemastatements_p.h"

namespace Store {
namespace {

using namespace Customer;

constexpr char kInsertName[] = "postsw_insert";
// A batch that the server chose as a deadlock victim, that met a lock it could not wait for, or
// whose connection was lost, is sent again this many times before its notices fail.
constexpr int kAttemptsPerBatch = 5;

constexpr int kFetchRows = 1000;

QString Quoted(const char* name) {
    return u'"' + QLatin1String(name) + u'"';
}

QString ColumnList() {
    QStringList names;
    for (const CustomerField& field : kCustomerFields) {
        names << Quoted(field.name);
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

// Whether the table has every field and a unique key over fields of the row; and whether it has
// the column that records the order of posting, numbered by a sequence.
constexpr char kTableCheck[] =
    "SELECT (SELECT count(*) FROM pg_attribute a WHERE a.attrelid = c.oid AND a.attnum > 0"
    "        AND NOT a.attisdropped AND a.attname = ANY ($1::text[])),"
    "       EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = c.oid AND i.indisunique"
    "               AND i.indpred IS NULL AND 0 <> ALL (i.indkey::int2[])"
    "               AND NOT EXISTS (SELECT 1 FROM unnest(i.indkey::int2[]) k"
    "                               JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = k"
    "                               WHERE a.attname <> ALL ($1::text[]))),"
    "       CASE WHEN EXISTS (SELECT 1 FROM pg_attribute a WHERE a.attrelid = c.oid"
    "                         AND a.attname = 'Posted' AND NOT a.attisdropped)"
    "            THEN pg_get_serial_sequence('\"Customer\"', 'Posted') IS NOT NULL"
    "            ELSE false END"
    "  FROM pg_class c WHERE c.oid = to_regclass('\"Customer\"')";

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

class PostgresStore final : public CustomerStore {
public:
    explicit PostgresStore(const QString& uri) : session_(uri) {}

    StoreStatus open() {
        StoreStatus status = session_.connect();
        if (!status.ok()) {
            return status;
        }
        QByteArray names;
        for (const CustomerField& field : kCustomerFields) {
            AppendElement(names, field.name);
        }
        names += '}';
        const PgResult check = session_.exec(kTableCheck, {names}, &status);
        if (!status.ok()) {
            return status;
        }
        const QString notCustomer = QStringLiteral("not a customer database: ");
        if (PQntuples(check.get()) == 0) {
            return StoreStatus::failure(StoreError::NotOpen,
                                        notCustomer + QStringLiteral("no table \"Customer\""));
        }
        if (QByteArray(PQgetvalue(check.get(), 0, 0)).toInt() != int(kCustomerFields.size())) {
            return StoreStatus::failure(
                StoreError::NotOpen,
                notCustomer + QStringLiteral("table \"Customer\" lacks some of the fields"));
        }
        if (PQgetvalue(check.get(), 0, 1)[0] != 't') {
            return StoreStatus::failure(
                StoreError::NotOpen,
                notCustomer + QStringLiteral("table \"Customer\" has no unique key"));
        }
        hasPostingOrder_ = PQgetvalue(check.get(), 0, 2)[0] == 't';
        return prepareSession();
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
        return sent.added.front() ? StoreStatus::success()
                                  : StoreStatus::failure(StoreError::DuplicateKey,
                                                         QStringLiteral("the key is taken"));
    }

    std::optional<qint64> rowCount() override {
        StoreStatus status;
        const PgResult count = execOnAnyConnection("SELECT count(*) FROM \"Customer\"", &status);
        if (!status.ok()) {
            return std::nullopt;
        }
        return QByteArray(PQgetvalue(count.get(), 0, 0)).toLongLong();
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
        // A cursor hands the rows over a thousand at a time; amounts come as decimal text,
        // since they are exact there.
        QStringList columns;
        for (const CustomerField& field : kCustomerFields) {
            columns << (field.kind == ValueKind::Amount
                            ? Quoted(field.name) + QStringLiteral("::text")
                            : Quoted(field.name));
        }
        const QString select =
            QStringLiteral("DECLARE postsw_rows NO SCROLL CURSOR FOR SELECT %1 FROM \"Customer\"%2")
                .arg(columns.join(QStringLiteral(", ")),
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
                for (size_t i = 0; i < row.size(); ++i) {
                    const char* const value = PQgetvalue(rows.get(), r, int(i));
                    switch (kCustomerFields[i].kind) {
                        case ValueKind::Copies:
                            row[i] = qint16(QString::fromUtf8(value).toShort());
                            break;
                        case ValueKind::Amount:
                            row[i] = ReadDecimalText(value).value_or(Currency{});
                            break;
                        case ValueKind::Text:
                            row[i] = QString::fromUtf8(value);
                            break;
                    }
                }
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
    StoreStatus prepareSession() {
        return session_.prepare(kInsertName, InsertStatement(hasPostingOrder_));
    }

    bool ensureConnected(StoreStatus* status) {
        *status = StoreStatus::success();
        if (session_.connected()) {
            return true;
        }
        // The connection was lost: a new one has none of the old one's prepared statements.
        *status = session_.connect();
        if (status->ok()) {
            *status = prepareSession();
        }
        return status->ok();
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

    // Sends the held rows in one statement, which is its own transaction, or one that is rolled
    // back, so that the server decides every duplicate as a commit would and keeps nothing.
    BatchResult send(Keep keep) {
        BatchResult result;
        std::vector<CustomerRow> rows;
        rows.swap(held_);
        if (rows.empty()) {
            return result;
        }
        std::vector<QByteArray> arrays(kCustomerFields.size());
        for (const CustomerRow& row : rows) {
            for (size_t i = 0; i < row.size(); ++i) {
                AppendElement(arrays[i], ElementText(row[i]));
            }
        }
        for (QByteArray& array : arrays) {
            array += '}';
        }
        for (int attempt = 1; attempt <= kAttemptsPerBatch; ++attempt) {
            if (!ensureConnected(&result.status)) {
                return result;
            }
            const PgResult inserted =
                keep == Keep::Rows ? session_.execPrepared(kInsertName, arrays, &result.status)
                                   : insertAndRollBack(arrays, &result.status);
            if (result.status.ok()) {
                result.added = AddedRows(rows, inserted.get());
                return result;
            }
            // A connection the server dropped between batches (a restart, an idle timeout) shows
            // only when it is used, so the batch goes again on a new one. Sending again is safe:
            // if the lost attempt was committed after all, its rows come back as taken keys and
            // their notices are passed over as duplicates, never claimed twice.
            if (result.status.error != StoreError::Busy && session_.connected()) {
                return result;
            }
        }
        return result;
    }

    PgResult insertAndRollBack(const std::vector<QByteArray>& arrays, StoreStatus* status) {
        session_.exec("BEGIN", {}, status);
        if (!status->ok()) {
            return PgResult(nullptr, &PQclear);
        }
        PgResult inserted = session_.execPrepared(kInsertName, arrays, status);
        StoreStatus ended;
        session_.exec("ROLLBACK", {}, &ended);
        if (status->ok() && !ended.ok()) {
            *status = ended;
            return PgResult(nullptr, &PQclear);
        }
        return inserted;
    }

    static std::vector<bool> AddedRows(const std::vector<CustomerRow>& rows, PGresult* inserted) {
        QHash<CustomerKey, int> returned;
        for (int r = 0; r < PQntuples(inserted); ++r) {
            ++returned[CustomerKey{QString::fromUtf8(PQgetvalue(inserted, r, 0)),
                                   QString::fromUtf8(PQgetvalue(inserted, r, 1)),
                                   QString::fromUtf8(PQgetvalue(inserted, r, 2))}];
        }
        std::vector<bool> added;
        added.reserve(rows.size());
        for (const CustomerRow& row : rows) {
            const auto found = returned.find(KeyOf(row));
            const bool isNew = found != returned.end() && found.value() > 0;
            if (isNew) {
                --found.value();
            }
            added.push_back(isNew);
        }
        return added;
    }

    PgSession session_;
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
