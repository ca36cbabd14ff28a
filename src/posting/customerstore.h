// The customer store: where every posted notice adds one row to the table Customer.
#pragma once

#include <QAnyStringView>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>
#include <variant>

#include "posting/storestatus.h"

namespace Posting {

// A currency amount: a signed fixed-point number with four decimal places.
struct Currency {
    qint64 tenThousandths = 0;
    friend bool operator==(Currency, Currency) = default;
};

using FieldValue = std::variant<QString, qint16, Currency>;

// The fields of a customer row, in the order in which a notice supplies them.
inline constexpr std::array<const char*, 14> kCustomerFields = {
    "Name",    "Compuserve_ID", "Company_name", "Address1", "Address2",        "Address3",
    "Country", "Phone",         "Region",       "Program",  "Registration_ID", "Number_copies",
    "Fee",     "Handling"};

// The values of one row, in field order.
using CustomerRow = std::array<FieldValue, kCustomerFields.size()>;

// The small interface the posting code needs from a database engine. A row is started with
// addRow, filled field by field and written by saveRow; a row that is never saved is dropped by
// the next addRow.
class CustomerStore {
public:
    virtual ~CustomerStore() = default;

    /// Starts a new, empty pending row; drops a pending row that was never saved.
    virtual void addRow() = 0;
    /// Sets one field of the pending row by its name.
    virtual StoreStatus setField(QAnyStringView name, const FieldValue& value) = 0;
    /// Writes the pending row. A clash with the unique key fails with kErrDuplicateKey.
    virtual StoreStatus saveRow() = 0;
    /// The number of rows now in the table, or nothing when it cannot be read.
    virtual std::optional<qint64> rowCount() = 0;

    /// Groups the saves that follow until commitBatch into one commit. Until the commit
    /// succeeds, a saved row is not yet in the database file.
    virtual StoreStatus beginBatch() = 0;
    /// Commits the saves since beginBatch. On failure none of them is in the file.
    virtual StoreStatus commitBatch() = 0;
};

}  // namespace Posting
