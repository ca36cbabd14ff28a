#include "support/storerows.h"

#include <QtGlobal>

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

}  // namespace TestSupport
