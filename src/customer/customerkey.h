// The unique key of a customer row: what keeps a notice from being posted twice.
#pragma once

#include <QHashFunctions>
#include <QString>

#include "customer/customerrow.h"

namespace Customer {

struct CustomerKey {
    QString registrationId;
    QString compuserveId;
    QString program;

    friend bool operator==(const CustomerKey&, const CustomerKey&) = default;
    friend size_t qHash(const CustomerKey& key, size_t seed = 0) {
        return qHashMulti(seed, key.registrationId, key.compuserveId, key.program);
    }
};

/// The key of `row`.
CustomerKey KeyOf(const CustomerRow& row);

}  // namespace Customer
