/*
 * Turns a store's outcome into words for people and sorts failures of one row from those that may
 * end a batch. KindText names the kind, describe adds the engine's text and code to it, and
 * UncountedTotal builds its line on describe, so a changed kind text shows in both.
 */
#include "customer/storestatus.h"

namespace Customer {
namespace {

QString KindText(StoreError error) {
    switch (error) {
        case StoreError::None:
            return QStringLiteral("no failure");
        case StoreError::DuplicateKey:
            return QStringLiteral("duplicate key");
        case StoreError::TypeMismatch:
            return QStringLiteral("type mismatch");
        case StoreError::RowRefused:
            return QStringLiteral("row refused");
        case StoreError::NotOpen:
            return QStringLiteral("no customer database is open");
        case StoreError::Busy:
            return QStringLiteral("database busy");
        case StoreError::Engine:
            // Shares the general text below the switch with a value that is no enumerator.
            break;
    }
    return QStringLiteral("database error");
}

}  // namespace

bool StoreStatus::isRowLevel() const {
    switch (error) {
        case StoreError::DuplicateKey:
        case StoreError::TypeMismatch:
        case StoreError::RowRefused:
            return true;
        // A kind added to StoreError counts as batch-ending until it is listed above.
        default:
            return false;
    }
}

QString StoreStatus::describe() const {
    QString text = KindText(error);
    if (!message.isEmpty()) {
        text += QStringLiteral(": ") + message;
    }
    if (!engineCode.isEmpty()) {
        text += QStringLiteral(" (") + engineCode + u')';
    }
    return text;
}

QString UncountedTotal(const StoreStatus& failure) {
    return QStringLiteral("the total customers could not be counted: ") + failure.describe();
}

}  // namespace Customer
