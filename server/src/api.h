#pragma once
// The protocol of server/API.md over any HTTP front: a request in, a reply
// out. Routing, authentication, rate limits, body checks and every handler
// live behind this; the front only moves bytes (and TLS, CORS, connections).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "options.h"
#include "rate_limit.h"
#include "score_bound.h"
#include "store.h"

namespace pfs {

struct Request {
    std::string method;
    std::string path;
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers;  // names in lowercase
    std::string body;
    std::string address;  // the client's, after any trusted proxy

    std::string header(const std::string& lowercaseName) const;
};

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;

    static Reply json(int status, const nlohmann::json& body);
};

// A refusal with its API error code; handlers throw it, the router answers it.
struct ApiError {
    int status;
    std::string code;
    std::string message;
    nlohmann::json extra = nlohmann::json::object();
    int retryAfter = 0;
};

class Api {
public:
    // now: seconds since 1970 (the server's clock; tests may set another).
    Api(Store& store, const Options& options, std::function<std::int64_t()> now = {});

    Reply handle(const Request& request);

private:
    struct Route;
    struct Signed {
        std::int64_t player;
        std::string tokenHash;
    };

    Reply dispatch(const Request& request);
    Signed signedIn(const Request& request);
    // The token's own checks, without the store: missing or malformed.
    Signed bearer(const Request& request) const;
    [[noreturn]] static void refuseToken(TokenState state);
    void admit(std::int64_t player);
    nlohmann::json bodyObject(const Request& request, std::size_t limit) const;
    void checkBoard(const std::string& board) const;

    Reply challenge(const Request& r);
    Reply signIn(const Request& r);
    Reply signOut(const Request& r, const Signed& s);
    Reply me(const Request& r, const Signed& s);
    Reply rename(const Request& r, const Signed& s);
    Reply linkCode(const Request& r, const Signed& s);
    Reply recoveryCode(const Request& r, const Signed& s);
    Reply postScore(const Request& r, const std::string& board);
    Reply topPage(const Request& r, const std::string& board);
    Reply aroundMe(const Request& r, const Signed& s, const std::string& board);
    Reply myRow(const Request& r, const Signed& s, const std::string& board);
    Reply unlock(const Request& r, const Signed& s, const std::string& id);
    Reply achievementsOf(std::int64_t player);
    Reply readSave(const Signed& s, std::int64_t version);
    Reply writeSave(const Request& r, const Signed& s);
    Reply saveList(const Signed& s);
    Reply health();

    nlohmann::json playerJson(std::int64_t id);

    Store& store_;
    const Options& options_;
    std::function<std::int64_t()> now_;
    ScoreBoundRules rules_;
    RateLimiter perAddress_;
    RateLimiter perPlayer_;
};

}  // namespace pfs
