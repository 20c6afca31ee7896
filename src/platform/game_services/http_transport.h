#pragma once
// How the online game services reach their server: one HTTP request at a time,
// sent and answered on the provider's worker thread (never the main thread).
// The desktop and the text runner send through cpp-httplib
// (httplib_transport.cpp); the browser build, which has no threads, sends
// through the page's fetch and gets its answers between frames
// (fetch_transport.cpp, deferred_transport.h).
//
// A transport never waits without bound: a request that gets no answer within
// its own time-outs fails (a script under the virtual clock waits for it).
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct HttpHeader {
    std::string name;
    std::string value;
};

struct HttpRequest {
    std::string method;  // GET, POST, PUT, DELETE
    std::string path;    // below the server's address: "/v1/me"
    std::vector<HttpHeader> headers;
    std::string body;    // sent as application/json when not empty
};

// Whether a request that got no answer may have reached the server: a
// connection that was never made cannot have stored anything, a connection
// that broke after the request was written may have.
enum class Delivery { notSent, unknown, answered };

struct HttpResponse {
    Delivery delivery = Delivery::notSent;
    int status = 0;  // set when answered
    std::vector<HttpHeader> headers;
    std::string body;
    std::string problem;  // why there is no answer, for the log

    bool answered() const { return delivery == Delivery::answered; }
    // The first header of that name (names compare without case).
    std::optional<std::string> header(std::string_view name) const;
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Sends request and waits for its answer; called on one worker thread at a time.
    virtual HttpResponse send(const HttpRequest& request) = 0;
};

// The largest answer a transport reads: a cloud save (1 MiB) with room to spare.
inline constexpr std::size_t kMaxAnswerBytes = (std::size_t{1} << 20) + 64 * 1024;

// A server address as the setting game_services_url gives it.
struct ServerAddress {
    std::string scheme;  // "http" or "https"
    std::string host;
    int port = 0;
    std::string prefix;  // a path the routes go below ("" or "/games/pfand")

    std::string origin() const;  // "https://host:port"
};

// Parses "https://host[:port][/prefix]"; plain http only to a loopback host,
// since the session token must not cross a network in the clear. The reason
// when the text is not such an address.
struct ParsedAddress {
    std::optional<ServerAddress> address;
    std::string problem;
};
ParsedAddress parseServerAddress(std::string_view url);

// This platform's transport to the server, or null when this build has none.
std::unique_ptr<HttpTransport> makeHttpTransport(const ServerAddress& address);

}  // namespace platform
