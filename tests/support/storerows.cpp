#include "support/storerows.h"

#include <QtGlobal>

#include "store/storefactory.h"

namespace TestSupport {

std::vector<Posting::CustomerRow> ReadAllRows(Posting::CustomerStore& store) {
    std::vector<Posting::CustomerRow> rows;
    const Posting::StoreStatus read = store.readRows([&](const Posting::CustomerRow& row) {
        rows.push_back(row);
        return true;
    });
    if (!read.ok()) {
        qWarning("reading failed: %s", qPrintable(read.describe()));
    }
    return rows;
}

QStringList RegistrationIds(Posting::CustomerStore& store) {
    const size_t field = size_t(Posting::FieldIndex(u"Registration_ID"));
    QStringList ids;
    for (const Posting::CustomerRow& row : ReadAllRows(store)) {
        ids << std::get<QString>(row[field]);
    }
    return ids;
}

bool SaveRows(const QString& location, const std::vector<Posting::CustomerRow>& rows) {
    const auto store = Store::OpenCustomerStore(location);
    Posting::StoreStatus status = store->beginBatch();
    for (const Posting::CustomerRow& row : rows) {
        store->addRow();
        for (size_t i = 0; i < row.size() && status.ok(); ++i) {
            status = store->setField(QLatin1StringView(Posting::kCustomerFields[i].name), row[i]);
        }
        if (status.ok()) {
            status = store->saveRow();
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
