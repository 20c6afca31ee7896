#include "http_front.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>

namespace pfs {
namespace {

// Set on the thread that serves a connection past the cap: its requests get 503.
thread_local bool tOverLimit = false;

// Counts open connections. Each gets a pool thread (keep-alive holds one for
// the connection's life); past the cap a connection is served on a small
// side pool that only answers 503 and closes.
class CountedPool final : public httplib::TaskQueue {
public:
    CountedPool(int threads, int maxConnections)
        : pool_(static_cast<std::size_t>(threads)), overflow_(2), max_(maxConnections) {}

    void enqueue(std::function<void()> fn) override {
        const int open = ++open_;
        auto job = [this, fn = std::move(fn), over = open > max_] {
            tOverLimit = over;
            fn();
            --open_;
        };
        if (open > max_) overflow_.enqueue(std::move(job));
        else pool_.enqueue(std::move(job));
    }
    void shutdown() override {
        pool_.shutdown();
        overflow_.shutdown();
    }

private:
    httplib::ThreadPool pool_;
    httplib::ThreadPool overflow_;
    std::atomic<int> open_{0};
    int max_;
};

std::string lowercase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void writeError(httplib::Response& res, int status, const std::string& code, const std::string& message) {
    res.status = status;
    res.set_content(nlohmann::json{{"error", {{"code", code}, {"message", message}}}}.dump(), "application/json");
}

}  // namespace

struct HttpFront::Impl {
    std::unique_ptr<httplib::Server> server;
    int listener = -1;  // the listening socket, once made
};

HttpFront::HttpFront(Api& api, const Options& options) : impl_(std::make_unique<Impl>()), options_(options) {
    if (!options.tlsCert.empty()) impl_->server = std::make_unique<httplib::SSLServer>(options.tlsCert.c_str(), options.tlsKey.c_str());
    else impl_->server = std::make_unique<httplib::Server>();
    httplib::Server& s = *impl_->server;
    const int threads = options.threads;
    const int maxConnections = options.maxConnections;
    s.new_task_queue = [threads, maxConnections] { return new CountedPool(threads, maxConnections); };
    // The library's default shares the port (SO_REUSEPORT): a second server on
    // it would start and take part of the traffic. SO_REUSEADDR only allows a
    // quick restart; a port in use fails the start.
    s.set_socket_options([impl = impl_.get()](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        impl->listener = sock;
    });
    s.set_tcp_nodelay(true);
    s.set_keep_alive_max_count(100000);
    s.set_keep_alive_timeout(5);
    s.set_read_timeout(10);
    s.set_write_timeout(10);
    // The library refuses larger bodies itself (413); the API checks its own, smaller, limits.
    s.set_payload_max_length(std::max(options.maxBodyBytes, options.maxSaveBytes));

    auto cors = [this](const httplib::Request& req, httplib::Response& res) {
        const std::string origin = req.get_header_value("Origin");
        if (origin.empty() || !options_.corsOrigins.count(origin)) return;
        res.set_header("Access-Control-Allow-Origin", origin);
        res.set_header("Vary", "Origin");
        res.set_header("Access-Control-Expose-Headers", "ETag, Retry-After, Idempotency-Replayed");
    };
    s.set_pre_routing_handler([cors](const httplib::Request& req, httplib::Response& res) {
        if (tOverLimit) {
            writeError(res, 503, "overloaded", "the server is at its connection limit");
            res.set_header("Retry-After", "1");
            res.set_header("Connection", "close");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.method == "OPTIONS") {
            cors(req, res);
            res.status = 204;
            res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, DELETE, OPTIONS");
            res.set_header("Access-Control-Allow-Headers",
                           "Authorization, Content-Type, Idempotency-Key, If-Match, If-None-Match");
            res.set_header("Access-Control-Max-Age", "600");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    auto handler = [this, &api, cors](const httplib::Request& req, httplib::Response& res) {
        Request r;
        r.method = req.method;
        r.path = req.path;
        for (const auto& [name, value] : req.params) r.query.emplace(name, value);
        for (const auto& [name, value] : req.headers) r.headers.emplace(lowercase(name), value);
        r.body = req.body;
        r.address = req.remote_addr;
        if (options_.trustedProxies.count(req.remote_addr)) {
            // The proxy appends the address it saw: the last entry is the one to trust.
            const std::string forwarded = req.get_header_value("X-Forwarded-For");
            const auto comma = forwarded.rfind(',');
            std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
            while (!last.empty() && last.front() == ' ') last.erase(0, 1);
            if (!last.empty()) r.address = last;
        }
        const Reply reply = api.handle(r);
        res.status = reply.status;
        for (const auto& [name, value] : reply.headers) res.set_header(name, value);
        res.set_header("Cache-Control", "no-store");
        if (reply.status != 204) res.set_content(reply.body, reply.contentType);
        cors(req, res);
    };
    s.Get(".*", handler);
    s.Post(".*", handler);
    s.Put(".*", handler);
    s.Delete(".*", handler);
    s.Patch(".*", handler);
    // What the library answers itself (a body too large, a request it cannot read) gets a JSON body too.
    s.set_error_handler([cors](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return;  // the API's own answer
        if (res.status == 413) writeError(res, 413, "body_too_large", "the body is larger than the server takes");
        else if (res.status == 404) writeError(res, 404, "not_found", "no such route");
        else if (res.status >= 500) writeError(res, res.status, "internal", "internal error");
        else writeError(res, res.status, "bad_request", "the request could not be read as HTTP/1.1");
        cors(req, res);
    });
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        writeError(res, 500, "internal", "internal error");
    });
}

HttpFront::~HttpFront() = default;

bool HttpFront::bind(std::string& error) {
    httplib::Server& s = *impl_->server;
    if (!s.is_valid()) {
        error = "cannot load the TLS certificate or key";
        return false;
    }
    if (options_.port == 0) {
        port_ = s.bind_to_any_port(options_.host);
    } else {
        port_ = s.bind_to_port(options_.host, options_.port) ? options_.port : -1;
    }
    if (port_ <= 0) {
        error = "cannot bind " + options_.host + ":" + std::to_string(options_.port);
        return false;
    }
    // The library listens with a backlog of 5: a burst of new connections
    // past it waits a second for the handshake's retry. Room for as many as
    // may be open (the kernel caps it at net.core.somaxconn).
    if (impl_->listener >= 0) ::listen(impl_->listener, options_.maxConnections);
    return true;
}

std::string HttpFront::address() const {
    const std::string host = options_.host.find(':') != std::string::npos ? "[" + options_.host + "]" : options_.host;
    return (options_.tlsCert.empty() ? "http://" : "https://") + host + ":" + std::to_string(port_);
}

void HttpFront::serve() { impl_->server->listen_after_bind(); }
void HttpFront::stop() { impl_->server->stop(); }

}  // namespace pfs
