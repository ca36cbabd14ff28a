#include "store/storefactory.h"

#include "store/databaselocation.h"
#include "store/postgresstore.h"
#include "store/sqlitestore.h"

namespace Store {

std::unique_ptr<Posting::CustomerStore> OpenCustomerStore(const QString& location, Access access) {
    return IsServerLocation(location) ? OpenPostgresStore(location)
                                      : OpenSqliteStore(location, access);
}

bool CreateCustomerDatabase(const QString& location, QString* error) {
    return IsServerLocation(location) ? CreatePostgresTable(location, error)
                                      : CreateSqliteDatabase(location, error);
}

}  // namespace Store
