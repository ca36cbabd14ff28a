#include "support/storerows.h"

#include <QtGlobal>

#include "store/storefactory.h"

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

bool SaveRows(const QString& location, const std::vector<Customer::CustomerRow>& rows) {
    const auto store = Store::OpenCustomerStore(location);
    Customer::StoreStatus status = store->beginBatch();
    for (const Customer::CustomerRow& row : rows) {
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

}  // namespace TestSupport
