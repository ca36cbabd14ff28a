/*
 * Reads whole customer stores into lists and fills stores with given or numbered rows. Reading and
 * SaveRows go through the store's own interface, while InsertNumberedRows writes the table from
 * outside with SQL.
 */
#include "support/storerows.h"

#include <QProcess>
#include <QtGlobal>

#include "store/storefactory.h"

namespace TestSupport {

std::vector<Customer::CustomerRow> ReadAllRows(Customer::CustomerStore& store) {
    std::vector<Customer::CustomerRow> rows;
    const Customer::StoreStatus read = store.readRows([&](const Customer::CustomerRow& row) {
        rows.push_back(row);
        // True asks for the next row; false would end the reading early.
        return true;
    });
    if (!read.ok()) {
        qWarning("reading failed: %s", qPrintable(read.describe()));
    }
    return rows;
}

QStringList RegistrationIds(Customer::CustomerStore& store) {
    const size_t field = size_t(Customer::FieldIndex(u"Registration_ID"));
    QStringList ids;
    for (const Customer::CustomerRow& row : ReadAllRows(store)) {
        ids << std::get<QString>(row[field]);
    }
    return ids;
}

bool SaveRows(const QString& location, const std::vector<Customer::CustomerRow>& rows) {
    const auto store = Store::OpenCustomerStore(location);
    Customer::StoreStatus status = store->beginBatch();
    for (const Customer::CustomerRow& row : rows) {
        // After the first failure the remaining rows are skipped and the commit below is not
        // reached.
        if (status.ok()) {
            status = store->saveRow(row);
        }
    }
    if (status.ok()) {
        status = store->commitBatch().status;
    }
    if (!status.ok()) {
        qWarning("saving the rows failed: %s", qPrintable(status.describe()));
    }
    return status.ok();
}

bool InsertNumberedRows(const QString& path, int count) {
    QProcess shell;
    // Amounts are stored in ten-thousandths: with a count of 300, row 250 gets R000050, 50 copies,
    // a fee of 2501234 (250.1234) and a handling of 5000 (0.50).
    shell.start(
        QStringLiteral("sqlite3"),
        {path, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < %1) INSERT INTO Customer (Name, Registration_ID, "
                              "Number_copies, Fee, Handling) SELECT 'N, ' || i, printf('R%06d', "
                              "%1 - i), i % 100, i * 10000 + 1234, i % 100 * 100 FROM n")
                   .arg(count)});
    // The exit code means something only after a normal exit, so it is tested last.
    if (!shell.waitForFinished(120000) || shell.exitStatus() != QProcess::NormalExit ||
        shell.exitCode() != 0) {
        qWarning("sqlite3: %s", shell.readAllStandardError().constData());
        return false;
    }
    return true;
}

}  // namespace TestSupport
