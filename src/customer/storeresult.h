// A value, or the failure that kept it from being had, with its reason: std::expected with a
// store status for its error, which the compilers this builds with (C++20) do not all have.
#pragma once

#include <QtGlobal>

#include <utility>
#include <variant>

#include "customer/storestatus.h"

namespace Customer {

template <typename T>
class StoreResult {
public:
    StoreResult(T value) : held_(std::move(value)) {}
    /// `failure` is no success.
    StoreResult(StoreStatus failure) : held_(std::move(failure)) {
        Q_ASSERT(!std::get<StoreStatus>(held_).ok());
    }

    bool has_value() const { return std::holds_alternative<T>(held_); }
    explicit operator bool() const { return has_value(); }
    /// Only when there is one.
    const T& operator*() const { return std::get<T>(held_); }
    T value_or(T fallback) const { return has_value() ? **this : std::move(fallback); }
    /// Only when there is no value.
    const StoreStatus& error() const { return std::get<StoreStatus>(held_); }

    friend bool operator==(const StoreResult& result, const T& value) {
        return result.has_value() && *result == value;
    }

private:
    std::variant<T, StoreStatus> held_;
};

}  // namespace Customer
