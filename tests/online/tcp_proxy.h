#pragma once
// A loopback TCP proxy in front of a pfand-services, so that the game keeps one
// address while the test stops, kills and restarts the server behind it, and
// can break a connection at the moment it chooses. The game opens one
// connection per request, so one connection is one request here.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace online_test {

class TcpProxy {
public:
    TcpProxy();
    ~TcpProxy();
    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;

    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Where connections go from now on (0: nowhere, every connection is closed at once).
    void setBackend(int port);

    // What happens to a connection: passed on, or broken (closed both ways).
    enum class Action { pass, breakOff };
    // Called on the connection's thread with the request as it came so far:
    // once it has gone to the server (sent), and once the server's answer has
    // begun to come back (answered), before the client gets any of it.
    using Hook = std::function<Action(const std::string& request, bool answered)>;
    void setHook(Hook hook);

    // Connections accepted so far.
    int connections() const { return connections_; }

private:
    void acceptLoop();
    void relay(int client);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> backend_{0};
    std::atomic<int> connections_{0};
    std::atomic<bool> stopping_{false};
    std::mutex hookMutex_;
    Hook hook_;
    std::thread acceptor_;
    std::mutex threadsMutex_;
    std::vector<std::thread> relays_;
};

}  // namespace online_test
