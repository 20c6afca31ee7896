// The browser's way to the server: the page's fetch (fetch_transport.js), with
// the server's CORS permission for the game's origin. Its answers arrive
// between frames; the request worker runs the exchanges around them
// (deferred_transport.h).
#include <emscripten/emscripten.h>

#include <map>
#include <nlohmann/json.hpp>

#include "platform/game_services/deferred_transport.h"

extern "C" void pfand_fetch(int id, const char* url, const char* method, const char* headers, const char* body,
                            std::size_t bodyLength, int timeoutMs);

namespace platform {

namespace {

constexpr int kAnswerMilliseconds = 20000;

class FetchTransport;
// The transports waiting for an answer, by request; an answer for one that is
// gone is dropped.
std::map<int, FetchTransport*>& waiting() {
    static std::map<int, FetchTransport*> transports;
    return transports;
}
int nextRequest = 0;

class FetchTransport final : public DeferredTransport {
public:
    explicit FetchTransport(ServerAddress address) : address_(std::move(address)) {}
    ~FetchTransport() override {
        if (pending_) waiting().erase(*pending_);
    }

    HttpResponse send(const HttpRequest& request) override {
        if (next_ < answers_.size()) return answers_[next_++];
        if (pending_) throw AnswerPending{};  // run again before its answer came: still waiting
        nlohmann::json headers = nlohmann::json::object();
        for (const auto& h : request.headers) headers[h.name] = h.value;
        if (!request.body.empty() || request.method == "POST" || request.method == "PUT")
            headers["Content-Type"] = "application/json";
        const int id = ++nextRequest;
        pending_ = id;
        waiting()[id] = this;
        const std::string url = address_.origin() + address_.prefix + request.path;
        pfand_fetch(id, url.c_str(), request.method.c_str(), headers.dump().c_str(), request.body.data(), request.body.size(),
                    kAnswerMilliseconds);
        throw AnswerPending{};
    }

    void rewind() override { next_ = 0; }
    void forget() override {
        answers_.clear();
        next_ = 0;
    }
    void whenAnswered(std::function<void()> resume) override { resume_ = std::move(resume); }

    void answered(HttpResponse response) {
        pending_.reset();
        answers_.push_back(std::move(response));
        if (auto resume = std::move(resume_)) resume();
    }

private:
    ServerAddress address_;
    std::vector<HttpResponse> answers_;
    std::size_t next_ = 0;
    std::optional<int> pending_;
    std::function<void()> resume_;
};

HttpResponse responseOf(int status, const char* headers, const char* body, std::size_t bodyLength, const char* problem) {
    HttpResponse response;
    if (status == 0) {
        // A failed fetch cannot tell a server never reached from an answer lost
        // on the way: the request may have arrived.
        response.delivery = Delivery::unknown;
        response.problem = problem;
        return response;
    }
    if (bodyLength > kMaxAnswerBytes) {
        response.delivery = Delivery::unknown;
        response.problem = "the answer is larger than " + std::to_string(kMaxAnswerBytes) + " bytes";
        return response;
    }
    response.delivery = Delivery::answered;
    response.status = status;
    std::string_view text(headers);
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        const auto colon = line.find(": ");
        if (colon != std::string_view::npos)
            response.headers.push_back({std::string(line.substr(0, colon)), std::string(line.substr(colon + 2))});
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    response.body.assign(body, bodyLength);
    return response;
}

}  // namespace

std::unique_ptr<HttpTransport> makeHttpTransport(const ServerAddress& address) {
    return std::make_unique<FetchTransport>(address);
}

}  // namespace platform

extern "C" EMSCRIPTEN_KEEPALIVE void pfand_fetch_answered(int id, int status, const char* headers, const char* body,
                                                          std::size_t bodyLength, const char* problem) {
    auto& waiting = platform::waiting();
    const auto found = waiting.find(id);
    if (found == waiting.end()) return;
    platform::FetchTransport* transport = found->second;
    waiting.erase(found);
    transport->answered(platform::responseOf(status, headers, body, bodyLength, problem));
}
