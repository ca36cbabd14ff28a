#include "store/storefactory.h"

#include "store/databaselocation.h"
#include "store/postgresquery.h"
#include "store/postgresstore.h"
#include "store/sqlitequery.h"
#include "store/sqlitestore.h"

namespace Store {

std::unique_ptr<Posting::CustomerStore> OpenCustomerStore(const QString& location) {
    return IsServerLocation(location) ? OpenPostgresStore(location) : OpenSqliteStore(location);
}

std::unique_ptr<Posting::CustomerQuery> OpenCustomerQuery(const QString& location) {
    return IsServerLocation(location) ? OpenPostgresQuery(location) : OpenSqliteQuery(location);
}

bool CreateCustomerDatabase(const QString& location, QString* error) {
    return IsServerLocation(location) ? CreatePostgresTable(location, error)
                                      : CreateSqliteDatabase(location, error);
}

}  // namespace Store
