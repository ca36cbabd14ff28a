// A TCP relay on 127.0.0.1 between clients and a server on this machine. It may hold each piece
// of data 1 ms in each direction, so that a run against the server meets the round trips of a
// near one; or it may stop passing on the server's bytes after a number of them until it is
// released, so that a client stays in the middle of an answer for as long as a test needs, for
// instance while the test kills the server.
#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace TestSupport {

class TcpRelay {
public:
    struct Options {
        std::chrono::milliseconds delay{0};  // how long each piece waits, in each direction
        qint64 holdAfter = -1;  // the server's bytes passed on before the hold; -1: no hold
    };

    /// Listens on a free port and passes every connection on to 127.0.0.1:`upstream`.
    TcpRelay(int upstream, Options options);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    /// The port to connect to; 0 when the relay could not listen.
    int port() const { return port_; }

    /// Waits until the hold has begun: the server's bytes up to holdAfter are passed on, the
    /// rest waits. False when it has not begun within `timeout`.
    bool waitUntilHolding(std::chrono::milliseconds timeout);
    /// Ends the hold: what the server sent meanwhile is passed on, and everything after it,
    /// until the server's end closes.
    void release();

private:
    void accept();
    void pump(int from, int to, bool fromServer);

    const int upstream_;
    const Options options_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    qint64 fromServer_ = 0;  // the server's bytes passed on, under mutex_
    bool holding_ = false;
    bool released_ = false;
    std::vector<int> sockets_;  // every end, so that the destructor can wake every pump
    std::thread acceptor_;
    std::vector<std::thread> pumps_;
};

}  // namespace TestSupport
