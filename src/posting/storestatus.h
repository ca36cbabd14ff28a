// The outcome of a customer store operation: success, or a numbered failure with a message.
#pragma once

#include <QString>

namespace Posting {

// Failure numbers of the store. Refusals by the database engine carry the engine's own result
// code; these are the ones the program itself gives.
inline constexpr int kErrTypeMismatch = 13;    // a value the field cannot take
inline constexpr int kErrStoreNotOpen = 91;    // no database is open
inline constexpr int kErrDuplicateKey = 3022;  // the row's unique key is already in the table
inline constexpr int kErrNoSuchField = 3265;   // the table has no field of that name

struct StoreStatus {
    int number = 0;  // 0 on success
    QString message;

    bool ok() const { return number == 0; }
    bool isDuplicateKey() const { return number == kErrDuplicateKey; }

    /// "store error N: message", as the run log's reasons give a store's refusal.
    QString describe() const {
        return QStringLiteral("store error %1: %2").arg(number).arg(message);
    }

    static StoreStatus success() { return {}; }
    static StoreStatus failure(int number, QString message) { return {number, std::move(message)}; }
};

}  // namespace Posting
