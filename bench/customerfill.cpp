/*
 * Fills the Customer table with generated rows inside the database engine, by one INSERT over a
 * recursive query that counts up from 1. Each column is worked out from the row's number by
 * remainders, so the same count gives the same rows on every run. CustomerFillSql writes the
 * statement for either engine, and FillCustomerFile runs the file's form on an SQLite database
 * whose table exists already.
 */
#include "customerfill.h"

#include <QFile>

#include <sqlite3.h>

namespace Bench {

QString CustomerFillSql(int customers, bool server) {
    // The file keeps amounts as whole ten-thousandths, the server as decimals: the fee of row 1 is
    // 250000 + 1234 = 251234 in the file and 25.1234 on the server.
    const QString amount = server ? QStringLiteral("(%1) / 10000.0") : QStringLiteral("%1");
    // Each modulo sign needs the blank after it, as a tight "%3" would be filled in by arg. First
    // names repeat every 8 rows and surnames change every 8, so 80 rows hold each pair once; row 9
    // is Bruno Jones.
    return QStringLiteral(
               "INSERT INTO \"Customer\" (\"Name\", \"Compuserve_ID\", \"Company_name\", "
               "\"Address1\", \"Address2\", \"Address3\", \"Country\", \"Phone\", \"Region\", "
               "\"Program\", \"Registration_ID\", \"Number_copies\", \"Fee\", \"Handling\") "
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
               "SELECT '       ' || CASE i % 8 WHEN 0 THEN 'Anna' WHEN 1 THEN 'Bruno' WHEN 2 "
               "THEN 'Chloé' WHEN 3 THEN 'David' WHEN 4 THEN 'Émile' WHEN 5 THEN 'Fiona' WHEN 6 "
               "THEN 'Gustav' ELSE 'Hana' END || ' ' || CASE (i / 8) % 10 WHEN 0 THEN 'Smith' "
               "WHEN 1 THEN 'Jones' WHEN 2 THEN 'Müller' WHEN 3 THEN 'García' WHEN 4 THEN "
               "'Dubois' WHEN 5 THEN 'Rossi' WHEN 6 THEN 'Novák' WHEN 7 THEN 'Andersson' WHEN 8 "
               "THEN 'Kowalski' ELSE 'Tanaka' END, "
               "'  7' || (i % 100000) || ',' || (i % 1000), "
               "'  ' || CASE i % 5 WHEN 0 THEN '' ELSE 'Company ' || (i % 5000) END, "
               "'  ' || (i % 200) || ' Main Street', "
               "'                Suite ' || (i % 50), "
               "'                Town ' || (i % 3000), "
               "'  ' || CASE i % 6 WHEN 0 THEN 'USA' WHEN 1 THEN 'Deutschland' WHEN 2 THEN "
               "'France' WHEN 3 THEN 'United Kingdom' WHEN 4 THEN 'Österreich' ELSE 'Japan' END, "
               "'  555-' || (i % 10000), "
               "'  ' || CASE i % 4 WHEN 0 THEN 'IL' WHEN 1 THEN 'CA' WHEN 2 THEN 'NY' ELSE '' "
               "END, "
               "'  ' || CASE i % 5 WHEN 0 THEN 'TAVIK' WHEN 1 THEN 'WORDS' WHEN 2 THEN 'PAINT' "
               "WHEN 3 THEN 'CALC' ELSE 'MAIL' END, "
               "'  R-' || i, 1 + i % 3, %2, %3 FROM n")
        .arg(customers)
        .arg(amount.arg(QStringLiteral("250000 + (i % 7) * 1234")),
             amount.arg(QStringLiteral("35000 * (i % 2)")));
}

bool FillCustomerFile(const QString& path, int customers, QString* error) {
    sqlite3* db = nullptr;
    // Opened without the create flag, so a wrong path fails and leaves no new empty database
    // behind.
    bool filled = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE,
                                  nullptr) == SQLITE_OK &&
                  sqlite3_exec(db, CustomerFillSql(customers, false).toUtf8().constData(), nullptr,
                               nullptr, nullptr) == SQLITE_OK;
    // The message belongs to the connection and must be copied before the close below, which runs
    // on success and failure alike.
    if (!filled) {
        *error =
            QStringLiteral("cannot fill %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db)));
    }
    sqlite3_close(db);
    return filled;
}

}  // namespace Bench
