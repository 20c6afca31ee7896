/*
 * Accepts connections on a loopback port and copies bytes both ways between each client and the
 * backend set at that time. One thread polls the listener and starts a relay thread per
 * connection; the relay may ask the hook at two points whether to go on or to close both ends. The
 * loops poll with short time-outs because stopping_ is how the destructor ends them before it
 * joins their threads.
 */
#include "online/tcp_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>

namespace online_test {

namespace {
int connectTo(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}
}  // namespace

TcpProxy::TcpProxy() {
    // Close-on-exec throughout: a server started from a hook must not keep a connection open.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The port stays 0, so bind picks a free one and getsockname writes it back into a.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    ::listen(listener_, 64);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

TcpProxy::~TcpProxy() {
    stopping_ = true;
    // Joined first: after this nothing adds to relays_ and nobody polls the listener, so it can be
    // closed.
    acceptor_.join();
    ::close(listener_);
    std::lock_guard lock(threadsMutex_);
    for (auto& t : relays_) t.join();
}

void TcpProxy::setBackend(int port) { backend_ = port; }

void TcpProxy::setHook(Hook hook) {
    std::lock_guard lock(hookMutex_);
    hook_ = std::move(hook);
}

void TcpProxy::acceptLoop() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        ++connections_;
        std::lock_guard lock(threadsMutex_);
        relays_.emplace_back([this, client] { relay(client); });
    }
}

void TcpProxy::relay(int client) {
    // The backend is looked up once the connection is accepted, so a later setBackend leaves
    // connections under way on their old server.
    const int server = backend_ ? connectTo(backend_) : -1;
    if (server < 0) {
        ::close(client);
        return;
    }
    Hook hook;
    {
        // Copied so that the hook runs without the lock and may itself call setHook; the new hook
        // then applies to later connections.
        std::lock_guard lock(hookMutex_);
        hook = hook_;
    }
    std::string request;
    // Each is set before its call, so the hook hears of each point once at most. The sent call
    // needs a round in which the client is quiet; if the answer ended that round's poll, both
    // calls come in it, sent first.
    bool toldSent = false, toldAnswered = false;
    std::array<char, 65536> buffer{};
    // A bound only a hang reaches: the game's own time-outs are far shorter.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool open = true;
    while (open && !stopping_ && std::chrono::steady_clock::now() < until) {
        std::array<pollfd, 2> p{pollfd{client, POLLIN, 0}, pollfd{server, POLLIN, 0}};
        if (::poll(p.data(), 2, 50) < 0) break;
        // A hang-up must lead to the read as well, whose 0 or error ends the loop; ignored, it
        // would make every poll return at once.
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t got = ::read(client, buffer.data(), buffer.size());
            if (got <= 0) break;
            request.append(buffer.data(), static_cast<std::size_t>(got));
            if (::write(server, buffer.data(), static_cast<std::size_t>(got)) != got) break;
        } else if (!toldSent && !request.empty() && hook) {
            // The client has nothing more for now: the request is with the server.
            toldSent = true;
            if (hook(request, false) == Action::breakOff) break;
        }
        if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            // A server that closes without answering also gets here, so the hook can be told of an
            // answer that has no bytes.
            if (!toldAnswered && hook) {
                toldAnswered = true;
                if (hook(request, true) == Action::breakOff) break;
            }
            const ssize_t got = ::read(server, buffer.data(), buffer.size());
            if (got <= 0) open = false;
            else if (::write(client, buffer.data(), static_cast<std::size_t>(got)) != got) break;
        }
    }
    ::close(server);
    ::close(client);
}

}  // namespace online_test
