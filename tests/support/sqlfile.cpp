/*
 * Opens an SQLite file under a connection name of its own, runs the SQL and removes the connection
 * again, so that the next call can use the same name.
 */
#include "support/sqlfile.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace TestSupport {

bool ExecuteOnFile(const QString& path, const QStringList& statements) {
    bool done = true;
    {
        // The connection and its queries live in an inner block because removeDatabase needs them
        // gone first.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(path);
        done = db.open();
        for (const QString& statement : statements) {
            QSqlQuery query(db);
            // After a failure, a failed open included, the statements left are not run.
            done = done && query.exec(statement);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    return done;
}

QString QueryOnFile(const QString& path, const QString& sql) {
    QString row;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(path);
        QSqlQuery query(db);
        // A query that gives no row also ends here, as next() is false then.
        if (!db.open() || !query.exec(sql) || !query.next()) {
            row = QStringLiteral("<error: %1>").arg(query.lastError().text());
        } else {
            QStringList columns;
            for (int i = 0; i < query.record().count(); ++i) {
                columns << query.value(i).toString();
            }
            row = columns.join(u'|');
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    return row;
}

}  // namespace TestSupport
