// A TCP relay on 127.0.0.1 that holds each piece of data 1 ms in each direction before it passes
// it on, so that a run against a server on this machine meets the round trips of a near one.
#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace Bench {

class DelayingRelay {
public:
    /// Listens on a free port and passes every connection on to 127.0.0.1:`upstream`.
    explicit DelayingRelay(int upstream);
    ~DelayingRelay();
    DelayingRelay(const DelayingRelay&) = delete;
    DelayingRelay& operator=(const DelayingRelay&) = delete;

    /// The port to connect to; 0 when the relay could not listen.
    int port() const { return port_; }

private:
    void accept();

    int upstream_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::vector<std::thread> pumps_;
};

}  // namespace Bench
