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

}  // namespace TestSupport
