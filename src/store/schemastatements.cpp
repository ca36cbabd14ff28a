/*
 * Cuts a schema's text into statements; comments go first, line by line, so that a semicolon
 * within one splits nothing, and blank pieces, as after the last semicolon, are dropped.
 */
#include "store/schemastatements_p.h"

namespace Store {

QStringList SchemaStatements(const char* schemaSql) {
    QStringList lines = QString::fromUtf8(schemaSql).split(u'\n');
    for (QString& line : lines) {
        const qsizetype comment = line.indexOf(QStringLiteral("--"));
        if (comment >= 0) {
            line.truncate(comment);
        }
    }
    QStringList statements;
    for (const QString& statement : lines.join(u'\n').split(u';')) {
        if (!statement.trimmed().isEmpty()) {
            statements << statement.trimmed();
        }
    }
    return statements;
}

}  // namespace Store
