// New customer databases for tests that run once per engine: a file, and a database on a
// throwaway PostgreSQL server where the host has one.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "customer/customerrow.h"
#ifdef POSTSW_HAVE_PG_TEST_SERVER
#include "support/pgtestserver.h"
#endif

namespace TestSupport {

inline const QString kSqlite = QStringLiteral("sqlite");
inline const QString kPostgres = QStringLiteral("postgres");

class CustomerDatabases {
public:
    /// The engines of this host: sqlite, and postgres where a server can be started.
    static QStringList engines();
    /// A column "engine" of a data-driven test with a row for each of engines().
    static void addEngineRows();

    /// Starts the server; false, with the reason in `error`, when it cannot.
    [[nodiscard]] bool start(QString* error);

    /// A new customer database of `engine` that holds `rows` in posting order: the file at
    /// `path`, or a new database on the server. Empty, with the reason as a warning, when it
    /// cannot be made.
    QString make(const QString& engine, const QString& path,
                 const std::vector<Customer::CustomerRow>& rows);

#ifdef POSTSW_HAVE_PG_TEST_SERVER
    PgTestServer& server() {
        return server_;
    }

private:
    PgTestServer server_;
    int databases_ = 0;
#endif
};

}  // namespace TestSupport
