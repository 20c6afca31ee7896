// The desktop's and the text runner's way to the server: cpp-httplib, one
// connection per request (a server that restarted leaves no dead keep-alive
// connection behind), TLS checked against the system's certificates.
#include <httplib.h>

#include "platform/game_services/http_transport.h"

namespace platform {

namespace {

constexpr time_t kConnectSeconds = 5;
constexpr time_t kAnswerSeconds = 20;

class HttplibTransport final : public HttpTransport {
public:
    explicit HttplibTransport(ServerAddress address) : address_(std::move(address)) {}

    // Fills an httplib request, gathers the answer's body through a receiver and turns the result
    // into an HttpResponse. A request without an answer comes back as delivery and a problem text,
    // with status left at 0.
    HttpResponse send(const HttpRequest& request) override {
        httplib::Client client(address_.origin());
        client.set_connection_timeout(kConnectSeconds);
        client.set_read_timeout(kAnswerSeconds);
        client.set_write_timeout(kAnswerSeconds);
        client.set_tcp_nodelay(true);
        client.set_keep_alive(false);
        client.enable_server_certificate_verification(true);

        httplib::Request req;
        req.method = request.method;
        req.path = address_.prefix + request.path;
        for (const auto& h : request.headers) req.headers.emplace(h.name, h.value);
        // A POST or PUT is marked as JSON even with an empty body; a GET or DELETE without a body
        // gets no content type.
        if (!request.body.empty() || request.method == "POST" || request.method == "PUT") {
            req.body = request.body;
            req.headers.emplace("Content-Type", "application/json");
        }
        std::string body;
        bool tooLarge = false;
        // The body arrives in pieces, and the limit is checked before each is added, so no more
        // than kMaxAnswerBytes is gathered. Returning false makes httplib stop, and the result
        // below is then a failure.
        req.content_receiver = [&](const char* data, std::size_t length, std::uint64_t, std::uint64_t) {
            if (body.size() + length > kMaxAnswerBytes) {
                tooLarge = true;
                return false;
            }
            body.append(data, length);
            return true;
        };

        HttpResponse response;
        httplib::Result result = client.send(req);
        // An HTTP error such as 404 or 500 is still a result and counts as answered; this branch
        // is for requests that ended without a complete answer.
        if (!result) {
            const httplib::Error error = result.error();
            // Without a connection nothing reached the server; after it, the server may have acted.
            const bool neverConnected = error == httplib::Error::Connection || error == httplib::Error::ConnectionTimeout ||
                                        error == httplib::Error::SSLConnection || error == httplib::Error::SSLServerVerification ||
                                        error == httplib::Error::SSLLoadingCerts || error == httplib::Error::BindIPAddress;
            response.delivery = neverConnected ? Delivery::notSent : Delivery::unknown;
            // An answer cut off for its size leaves delivery unknown, as the server did get the
            // request. tooLarge puts the real reason in the log in place of httplib's own error
            // text.
            response.problem = tooLarge ? "the answer is larger than " + std::to_string(kMaxAnswerBytes) + " bytes"
                                        : httplib::to_string(error);
            return response;
        }
        response.delivery = Delivery::answered;
        response.status = result->status;
        for (const auto& [name, value] : result->headers) response.headers.push_back({name, value});
        response.body = std::move(body);
        return response;
    }

private:
    ServerAddress address_;
};

}  // namespace

std::unique_ptr<HttpTransport> makeHttpTransport(const ServerAddress& address) {
    return std::make_unique<HttplibTransport>(address);
}

}  // namespace platform
