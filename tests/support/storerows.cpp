#include "support/storerows.h"

#include <QtGlobal>

namespace TestSupport {

std::vector<Customer::CustomerRow> ReadAllRows(Customer::CustomerStore& store) {
    std::vector<Customer::CustomerRow> rows;
    const Customer::StoreStatus read = store.readRows([&](const Customer::CustomerRow& row) {
        rows.push_back(row);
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

}  // namespace TestSupport
