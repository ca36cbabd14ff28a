/*
 * Makes filled customer databases for data-driven tests: make() picks a location by engine,
 * creates the tables' store there and saves the rows. Where PostgreSQL is built in, start() has to
 * come before make() for that engine.
 */
#include "support/customerdatabases.h"

#include <QTest>

#include "store/storefactory.h"
#include "support/storerows.h"

namespace TestSupport {

QStringList CustomerDatabases::engines() {
#ifdef POSTSW_HAVE_PG_TEST_SERVER
    return {kSqlite, kPostgres};
#else
    return {kSqlite};
#endif
}

void CustomerDatabases::addEngineRows() {
    QTest::addColumn<QString>("engine");
    for (const QString& engine : engines()) {
        QTest::newRow(qPrintable(engine)) << engine;
    }
}

bool CustomerDatabases::start(QString* error) {
#ifdef POSTSW_HAVE_PG_TEST_SERVER
    return server_.start(error);
#else
    Q_UNUSED(error);
    return true;
#endif
}

QString CustomerDatabases::make(const QString& engine, const QString& path,
                                const std::vector<Customer::CustomerRow>& rows) {
    QString location = path;
    QString error;
#ifdef POSTSW_HAVE_PG_TEST_SERVER
    if (engine == kPostgres) {
        // The counter rises before use, giving customers1, then customers2, so a failed attempt
        // does not block the next name.
        const QString name = QStringLiteral("customers%1").arg(++databases_);
        location = server_.socketUri(name);
        if (!server_.createDatabase(name, &error)) {
            qWarning("%s", qPrintable(error));
            return QString();
        }
    }
#endif
    Q_UNUSED(engine);
    // Another engine name than postgres leaves `location` at the file path.
    if (!Store::CreateCustomerDatabase(location, &error)) {
        qWarning("%s", qPrintable(error));
        return QString();
    }
    return SaveRows(location, rows) ? location : QString();
}

}  // namespace TestSupport
