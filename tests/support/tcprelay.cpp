/*
 * Relays connections with threads: the acceptor takes a client, connects to the upstream port for
 * it and starts two pumps, one for each direction. The pumps share the count of server bytes and
 * the hold flags under mutex_, and changed_ tells of the hold's beginning and end. Shutdown
 * depends on its order: stop, join the acceptor, shut the sockets down, join the pumps, close.
 */
#include "support/tcprelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace TestSupport {
namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Without MSG_NOSIGNAL a peer that has gone would end the whole test with SIGPIPE.
bool SendAll(int to, const char* data, size_t size) {
    // One send may take only part of the data: if 600 of 1000 bytes go, the next pass sends the
    // other 400.
    for (size_t sent = 0; sent < size;) {
        const ssize_t wrote = ::send(to, data + sent, size - sent, MSG_NOSIGNAL);
        if (wrote <= 0) {
            return false;
        }
        sent += size_t(wrote);
    }
    return true;
}

}  // namespace

TcpRelay::TcpRelay(int upstream, Options options) : upstream_(upstream), options_(options) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel choose a free port, which getsockname then writes back into address.
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return;
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept(); });
}

TcpRelay::~TcpRelay() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex although it is atomic; otherwise a pump that has just tested its
        // wait condition could miss the notification and sleep on.
        stopping_ = true;
    }
    changed_.notify_all();
    if (acceptor_.joinable()) {
        // Once the acceptor has ended, no socket or pump is added, so both lists can be walked
        // without the lock.
        acceptor_.join();
    }
    // Wakes pumps blocked in a read. Closing waits until they have ended, so that no pump uses a
    // descriptor number already given to something else.
    for (const int end : sockets_) {
        ::shutdown(end, SHUT_RDWR);
    }
    for (std::thread& pump : pumps_) {
        pump.join();
    }
    for (const int end : sockets_) {
        ::close(end);
    }
    if (listener_ >= 0) {
        ::close(listener_);
    }
}

bool TcpRelay::waitUntilHolding(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return holding_; });
}

void TcpRelay::release() {
    {
        const std::lock_guard lock(mutex_);
        released_ = true;
    }
    changed_.notify_all();
}

// Copies `from` to `to` until either end closes.
void TcpRelay::pump(int from, int to, bool fromServer) {
    char buffer[65536];
    for (;;) {
        size_t wanted = sizeof buffer;
        if (fromServer && options_.holdAfter >= 0) {
            std::unique_lock lock(mutex_);
            if (!released_ && fromServer_ >= options_.holdAfter) {
                holding_ = true;
                changed_.notify_all();
                changed_.wait(lock, [this] { return released_ || stopping_; });
            }
            if (!released_) {
                // Asks for no more than the hold allows: with holdAfter 100000 and 65536 bytes
                // passed on, at most 34464 are read.
                wanted = std::min(wanted, size_t(options_.holdAfter - fromServer_));
            }
        }
        if (stopping_) {
            break;
        }
        const ssize_t got = ::read(from, buffer, wanted);
        if (got <= 0) {
            break;
        }
        if (options_.delay.count() > 0) {
            std::this_thread::sleep_for(options_.delay);
        }
        if (!SendAll(to, buffer, size_t(got))) {
            ::shutdown(from, SHUT_RDWR);
            return;
        }
        if (fromServer) {
            const std::lock_guard lock(mutex_);
            fromServer_ += got;
        }
    }
    ::shutdown(to, SHUT_WR);
}

void TcpRelay::accept() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        // The timeout of 100 ms lets the loop notice stopping_ when no client comes.
        if (::poll(&waiting, 1, 100) <= 0) {
            continue;
        }
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = Loopback(upstream_);
        if (client < 0 || server < 0 ||
            ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(client);
            ::close(server);
            continue;
        }
        for (const int end : {client, server}) {
            // Without this, small pieces could be held back to be joined, adding waits beyond the
            // chosen delay.
            const int on = 1;
            ::setsockopt(end, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        }
        {
            const std::lock_guard lock(mutex_);
            sockets_.insert(sockets_.end(), {client, server});
        }
        pumps_.emplace_back([this, client, server] { pump(client, server, false); });
        pumps_.emplace_back([this, client, server] { pump(server, client, true); });
    }
}

}  // namespace TestSupport
