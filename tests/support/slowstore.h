// A real store whose every save first waits, as a store on a slow disk or a far server does: a
// run long enough to watch and to stop part way, without slowing the program itself.
#pragma once

#include <QThread>

#include <chrono>
#include <memory>

#include "support/forwardingstore.h"

namespace TestSupport {

class SlowStore final : public ForwardingStore {
public:
    /// `perSave` is read at every save, so a test may change it between runs; it must outlive
    /// the store.
    SlowStore(std::unique_ptr<Customer::CustomerStore> real,
              const std::chrono::microseconds& perSave)
        : ForwardingStore(*real), real_(std::move(real)), perSave_(perSave) {}

    Customer::StoreStatus saveRow(const Customer::CustomerRow& row) override {
        QThread::usleep(static_cast<unsigned long>(perSave_.count()));
        return ForwardingStore::saveRow(row);
    }

private:
    std::unique_ptr<Customer::CustomerStore> real_;
    const std::chrono::microseconds& perSave_;
};

}  // namespace TestSupport
