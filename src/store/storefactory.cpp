/*
 * Sends each request for a customer database to one of two engines, server or SQLite file, by
 * asking IsServerLocation() about the location. Opening, querying and creating share that test, so
 * one location reaches the same engine in all three. No state is kept.
 */
#include "store/storefactory.h"

#include "store/databaselocation.h"
#include "store/postgresquery_p.h"
#include "store/postgresstore_p.h"
#include "store/sqlitequery_p.h"
#include "store/sqlitestore_p.h"

namespace Store {

std::unique_ptr<Customer::CustomerStore> OpenCustomerStore(const QString& location, Access access) {
    return IsServerLocation(location) ? OpenPostgresStore(location)
                                      : OpenSqliteStore(location, access);
}

std::unique_ptr<Customer::CustomerQuery> OpenCustomerQuery(const QString& location) {
    return IsServerLocation(location) ? OpenPostgresQuery(location) : OpenSqliteQuery(location);
}

bool CreateCustomerDatabase(const QString& location, QString* error) {
    return IsServerLocation(location) ? CreatePostgresTable(location, error)
                                      : CreateSqliteDatabase(location, error);
}

}  // namespace Store
