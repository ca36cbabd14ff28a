/*
 * Accepts local TCP connections on its own thread, opens a second one to the upstream port for
 * each, and copies bytes both ways with a pause before each write. Construction settles the port
 * before the accepting thread starts. Destruction raises the stop flag, joins that thread and then
 * the copying threads, so it waits until the relayed connections have ended.
 */
#include "relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace Bench {
namespace {

constexpr auto kDelay = std::chrono::milliseconds(1);

// Copies `from` to `to` until either end closes, each piece 1 ms late.
void Pump(int from, int to) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        // Bytes arriving during the sleep wait in the socket and form the next piece, so one
        // direction passes at most 64 KiB per millisecond.
        std::this_thread::sleep_for(kDelay);
        // A write may take only part of the piece, so the loop goes on from the first unsent byte.
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t wrote = ::write(to, buffer + sent, size_t(got - sent));
            if (wrote <= 0) {
                ::shutdown(from, SHUT_RDWR);
                return;
            }
            sent += wrote;
        }
    }
    ::shutdown(to, SHUT_WR);
}

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

DelayingRelay::DelayingRelay(int upstream) : upstream_(upstream) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return;
    }
    // Binding to port 0 lets the system choose; getsockname has put its choice into `address`.
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept(); });
}

DelayingRelay::~DelayingRelay() {
    stopping_ = true;
    if (acceptor_.joinable()) {
        acceptor_.join();
    }
    // Only the accepting thread adds to pumps_, and it has been joined by now, so no lock is
    // needed.
    for (std::thread& pump : pumps_) {
        pump.join();
    }
    if (listener_ >= 0) {
        ::close(listener_);
    }
}

void DelayingRelay::accept() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        // The wait ends after 100 ms at the latest, so that stopping_ is looked at even when
        // nobody connects.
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
        // Without this, Nagle's algorithm could hold back small pieces and add to the 1 ms.
        for (const int end : {client, server}) {
            const int on = 1;
            ::setsockopt(end, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        }
        // Both directions use both sockets, so they are closed only after both pumps have
        // returned.
        pumps_.emplace_back([client, server] {
            std::thread back(Pump, server, client);
            Pump(client, server);
            back.join();
            ::close(client);
            ::close(server);
        });
    }
}

}  // namespace Bench
