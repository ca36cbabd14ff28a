#include "support/sqlfile.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace TestSupport {

bool ExecuteOnFile(const QString& path, const QStringList& statements) {
    bool done = true;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(path);
        done = db.open();
        for (const QString& statement : statements) {
            QSqlQuery query(db);
            done = done && query.exec(statement);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    return done;
}

}  // namespace TestSupport
