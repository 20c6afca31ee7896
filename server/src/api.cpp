/*
 * Turns one request into one reply. The address limit comes first, then the path is matched
 * against a chain of route shapes, and the chosen handler returns a reply or throws. Refusals
 * travel as ApiError and become JSON error bodies in one place. Routes that need a player check
 * the bearer token with the store and then charge that player's own limit before the handler runs,
 * except score posts, which hand both steps to the store call. The store and the options are held
 * by reference, so they must outlive the Api.
 */
#include "api.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "api_util.h"
#include "identity.h"

namespace pfs {

// The lookup is exact, so the name must be passed in lowercase. A missing header and an empty one
// look the same to the caller.
std::string Request::header(const std::string& lowercaseName) const {
    const auto it = headers.find(lowercaseName);
    return it == headers.end() ? std::string() : it->second;
}

// dump() throws on a string that is not valid UTF-8; inside a handler that ends as a 500 in
// Api::handle.
Reply Reply::json(int status, const nlohmann::json& body) {
    Reply r;
    r.status = status;
    r.body = body.dump();
    return r;
}

namespace {

// The log throttle reads this clock directly, so a clock passed to Api does not change it.
std::int64_t systemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Empty pieces are dropped: "/v1//me/" gives {"v1", "me"}, the same as "/v1/me", while "" and "/"
// give an empty list. Nothing is percent-decoded here.
std::vector<std::string> segments(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const auto end = slash == std::string::npos ? path.size() : slash;
        if (end > start) parts.push_back(path.substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

// A store that is down fails every request: one line a second says so, with a count.
void logThrottled(const std::string& line) {
    // These statics are shared by every thread that serves requests, so they are read and changed
    // only under the mutex.
    static std::mutex mutex;
    static std::int64_t lastSecond = 0;
    static std::int64_t quiet = 0;
    std::lock_guard lock(mutex);
    const std::int64_t second = systemNow();
    // Lines after the first in a second are only counted, and the count waits for the next printed
    // line. Five failures in second 100 print one line and leave quiet at 4; the next failure, in
    // second 101, adds "(and 4 more in the last second)".
    if (second == lastSecond) {
        ++quiet;
        return;
    }
    std::cerr << "pfand-services: " << line;
    if (quiet > 0) std::cerr << " (and " << quiet << " more in the last second)";
    std::cerr << std::endl;
    lastSecond = second;
    quiet = 0;
}

Reply errorReply(const ApiError& e) {
    nlohmann::json error{{"code", e.code}, {"message", e.message}};
    // Extra fields sit beside code and message, so a version conflict also carries current_version
    // inside "error". An extra field named code or message would replace the original.
    for (const auto& [key, value] : e.extra.items()) error[key] = value;
    Reply r = Reply::json(e.status, {{"error", error}});
    if (e.retryAfter > 0) r.headers.emplace_back("Retry-After", std::to_string(e.retryAfter));
    return r;
}

}  // namespace

// An empty now falls back to the system clock. The address and player limiters have separate
// settings, so one player using many addresses is still held to the player limit.
Api::Api(Store& store, const Options& options, std::function<std::int64_t()> now)
    : store_(store),
      options_(options),
      now_(now ? std::move(now) : std::function<std::int64_t()>(systemNow)),
      rules_(ScoreBoundRules::fromGame(options.pressesPerSecond)),
      perAddress_(options.ratePerAddress, options.burstPerAddress),
      perPlayer_(options.ratePerPlayer, options.burstPerPlayer) {}

// ApiError has no std::exception base and needs its own catch. Other standard exceptions answer a
// plain 500, with their text going to the log only.
Reply Api::handle(const Request& request) {
    try {
        int retryAfter = 0;
        // Charged before routing, so requests for unknown paths and with bad tokens count too.
        if (!perAddress_.allow("a:" + request.address, retryAfter)) {
            ApiError e{429, "rate_limited", "too many requests from this address"};
            e.retryAfter = retryAfter;
            throw e;
        }
        return dispatch(request);
    } catch (const ApiError& e) {
        return errorReply(e);
    } catch (const StoreUnavailable& e) {
        logThrottled(request.method + " " + request.path + ": " + e.what());
        ApiError error{503, "unavailable", "the store cannot be reached or did not confirm the write; retry"};
        error.retryAfter = 1;
        return errorReply(error);
    } catch (const std::exception& e) {
        std::cerr << "pfand-services: " << request.method << " " << request.path << ": internal: " << e.what()
                  << std::endl;
        return errorReply({500, "internal", "internal error"});
    }
}

// Shapes are compared by whole length and exact segments, so "me/save" and "me/saves" cannot
// shadow each other.
Reply Api::dispatch(const Request& r) {
    const std::vector<std::string> p = segments(r.path);
    if (p.empty() || p[0] != "v1") refuse(404, "not_found", "no such route");
    const std::size_t n = p.size();
    // "*" stands for any one segment, which the route must then check itself.
    // "/v1/leaderboards/x/scores" has n = 4, so a shape of three parts is compared with p[1] to
    // p[3], and the board is p[2].
    auto is = [&](std::initializer_list<const char*> shape) {
        if (shape.size() != n - 1) return false;
        std::size_t i = 1;
        for (const char* part : shape) {
            if (std::string_view(part) != "*" && p[i] != part) return false;
            ++i;
        }
        return true;
    };
    // The route's methods; anything else on a known path is 405.
    auto only = [&](std::initializer_list<const char*> methods) {
        std::string allow;
        for (const char* m : methods) {
            if (r.method == m) return;
            allow += (allow.empty() ? "" : ", ") + std::string(m);
        }
        ApiError e{405, "method_not_allowed", "this route takes " + allow};
        Reply reply = errorReply(e);
        // Thrown as a pair because ApiError has no room for headers. The catch at the end of
        // dispatch adds Allow, so this type does not reach handle.
        throw std::make_pair(reply, allow);
    };
    try {
        // The comma runs the method check first, and its throw keeps the right-hand side from
        // running. A wrong method is thus answered with 405 before any token is looked at.
        if (is({"health"})) return only({"GET"}), health();
        if (is({"session", "challenge"})) return only({"POST"}), challenge(r);
        if (is({"session"})) {
            only({"POST", "DELETE"});
            if (r.method == "POST") return signIn(r);
            return signOut(r, signedIn(r));
        }
        if (is({"me"})) return only({"GET"}), me(r, signedIn(r));
        if (is({"me", "name"})) return only({"PUT"}), rename(r, signedIn(r));
        if (is({"me", "link-code"})) return only({"POST"}), linkCode(r, signedIn(r));
        if (is({"me", "recovery-code"})) return only({"POST"}), recoveryCode(r, signedIn(r));
        if (is({"me", "achievements"})) return only({"GET"}), achievementsOf(signedIn(r).player);
        if (is({"me", "achievements", "*"})) return only({"PUT"}), unlock(r, signedIn(r), p[3]);
        // This route asks for no token: any caller may read a player's achievements by id.
        if (is({"players", "*", "achievements"})) {
            only({"GET"});
            const auto id = positiveInteger(p[2]);
            if (!id) refuse(404, "not_found", "no such player");
            return achievementsOf(*id);
        }
        if (is({"me", "save"})) {
            only({"GET", "PUT"});
            const Signed s = signedIn(r);
            return r.method == "GET" ? readSave(s, 0) : writeSave(r, s);
        }
        if (is({"me", "saves"})) return only({"GET"}), saveList(signedIn(r));
        if (is({"me", "saves", "*"})) {
            only({"GET"});
            const Signed s = signedIn(r);
            const auto version = positiveInteger(p[3]);
            if (!version) refuse(404, "not_found", "no such saved version");
            return readSave(s, *version);
        }
        if (is({"leaderboards", "*"})) return only({"GET"}), checkBoard(p[2]), topPage(r, p[2]);
        if (is({"leaderboards", "*", "scores"})) {
            only({"POST"});
            checkBoard(p[2]);
            return postScore(r, p[2]);  // signs in with the post, in the same store round trip
        }
        if (is({"leaderboards", "*", "around-me"})) {
            only({"GET"});
            checkBoard(p[2]);
            return aroundMe(r, signedIn(r), p[2]);
        }
        if (is({"leaderboards", "*", "me"})) {
            only({"GET"});
            checkBoard(p[2]);
            return myRow(r, signedIn(r), p[2]);
        }
    } catch (std::pair<Reply, std::string>& wrongMethod) {
        wrongMethod.first.headers.emplace_back("Allow", wrongMethod.second);
        return wrongMethod.first;
    }
    refuse(404, "not_found", "no such route");
}

// An empty configured set accepts every well-formed id; a filled one accepts only its members.
void Api::checkBoard(const std::string& board) const {
    if (!wellFormedId(board) || (!options_.leaderboards.empty() && !options_.leaderboards.count(board)))
        refuse(404, "unknown_leaderboard", "this server keeps no such leaderboard");
}

// The player number comes out of the token itself and is only a claim until the store confirms the
// hash. "Bearer " is matched with exact case and one space.
Api::Signed Api::bearer(const Request& r) const {
    const std::string authorization = r.header("authorization");
    constexpr std::string_view kBearer = "Bearer ";
    if (authorization.rfind(kBearer, 0) != 0) refuse(401, "token_missing", "sign in: Authorization: Bearer TOKEN");
    const std::string token = authorization.substr(kBearer.size());
    const auto player = tokenPlayer(token);
    if (!player) refuse(401, "token_invalid", "the token is not one this server issued");
    return {*player, secretHash(token)};
}

// Any state but expired ends as token_invalid, even valid, so call this only after a failed check.
void Api::refuseToken(TokenState state) {
    if (state == TokenState::expired) refuse(401, "token_expired", "the token has expired: sign in again");
    refuse(401, "token_invalid", "the token is unknown or revoked");
}

void Api::admit(std::int64_t player) {
    int retryAfter = 0;
    if (!perPlayer_.allow("p:" + std::to_string(player), retryAfter)) {
        ApiError e{429, "rate_limited", "too many requests from this player"};
        e.retryAfter = retryAfter;
        throw e;
    }
}

// The limit is charged after the token is confirmed, so a made-up token cannot use up another
// player's allowance.
Api::Signed Api::signedIn(const Request& r) {
    const Signed s = bearer(r);
    const TokenState state = store_.checkToken(s.player, s.tokenHash, now_());
    if (state != TokenState::valid) refuseToken(state);
    admit(s.player);
    return s;
}

nlohmann::json Api::bodyObject(const Request& r, std::size_t limit) const {
    if (r.body.size() > limit)
        refuse(413, "body_too_large", "the body is larger than " + std::to_string(limit) + " bytes",
               {{"limit", limit}});
    const std::string type = r.header("content-type");
    // An empty body passes without a content type and becomes {}, so routes that need fields must
    // still check for them.
    if (r.body.empty()) return nlohmann::json::object();  // routes without a body
    // A prefix match, so "application/json; charset=utf-8" is accepted.
    if (type.rfind("application/json", 0) != 0)
        refuse(415, "unsupported_media_type", "send the body as application/json");
    nlohmann::json body;
    try {
        // The callback stops the parse as soon as nesting passes 16, and the catch below reports
        // it as malformed JSON. Returning true keeps the parsed value.
        body = nlohmann::json::parse(r.body, [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
            if (depth > 16) throw std::invalid_argument("nested too deep");
            return true;
        });
    } catch (const std::exception&) {
        refuse(400, "malformed_json", "the body is not a JSON object");
    }
    if (!body.is_object()) refuse(400, "malformed_json", "the body is not a JSON object");
    return body;
}

// A ping that throws StoreUnavailable is answered with 503 by handle, so "ok" is sent only after
// the ping returned.
Reply Api::health() {
    store_.ping();
    return Reply::json(200, {{"status", "ok"}, {"store", store_.engine()}, {"time", now_()}});
}

}  // namespace pfs
