/*
 * Builds the HTTP requests of the game services protocol and turns their answers into typed
 * values, keeping no state between calls. Sign-in takes two exchanges: the text from challengeOf()
 * goes back in the sign-in fields together with a signature, and the token that sessionOf()
 * returns is what the later player requests carry. The readers check the status and the fields
 * they depend on and give nothing when these do not fit. verdictOf() is the separate question of
 * what to do next: go on, wait, sign in again, settle a conflict or give up.
 */
#include "platform/game_services/services_protocol.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <random>

namespace platform::protocol {

namespace {

using nlohmann::json;

// An empty token leaves the Authorization header out; the challenge, sign-in and top page requests
// go out that way. The token is copied into the header, so the view only has to last for the call.
HttpRequest request(std::string method, std::string path, std::string_view token = {}, std::string body = {}) {
    HttpRequest r{std::move(method), std::move(path), {}, std::move(body)};
    if (!token.empty()) r.headers.push_back({"Authorization", "Bearer " + std::string(token)});
    return r;
}

// Parses without exceptions: malformed text becomes a discarded value, which is no object and so
// ends as nothing, just like an array or a bare number. The status is left to the callers, because
// error answers carry a JSON body too.
std::optional<json> bodyOf(const HttpResponse& response) {
    if (!response.answered()) return std::nullopt;
    json body = json::parse(response.body, nullptr, false);
    if (!body.is_object()) return std::nullopt;
    return body;
}

// A missing field and one of another type both read as empty, so callers find an absent required
// field by testing for empty.
std::string text(const json& body, const char* name) {
    const auto it = body.find(name);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Zero stands for a missing field, for a non-integer such as 12.0 and for a real zero alike, which
// is why the version readers below insist on a number above zero.
std::int64_t integer(const json& body, const char* name) {
    const auto it = body.find(name);
    return it != body.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

// A decimal string of the protocol ("1040000"), or nothing.
std::optional<std::int64_t> decimal(const json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string& digits = value.get_ref<const std::string&>();
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The end check turns down trailing characters: "12a" parses as 12 but stops before the a.
    // Numbers beyond 64 bits give an error, and from_chars accepts a minus sign, so negatives need
    // a test of their own.
    if (error != std::errc() || end != digits.data() + digits.size() || number < 0) return std::nullopt;
    return number;
}

// Reads a number from a header value after peeling blanks and quotes off both ends, so a quoted
// "7" gives 7 while 7x gives nothing. Unlike decimal() it lets negative numbers through; the
// callers check the sign.
std::optional<std::int64_t> integerText(std::string_view digits) {
    while (!digits.empty() && (digits.front() == ' ' || digits.front() == '"')) digits.remove_prefix(1);
    while (!digits.empty() && (digits.back() == ' ' || digits.back() == '"')) digits.remove_suffix(1);
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

std::string pathOf(std::string_view board, std::string_view rest = {}) {
    return "/v1/leaderboards/" + std::string(board) + std::string(rest);
}

}  // namespace

Verdict verdictOf(const HttpResponse& response) {
    if (!response.answered()) return Verdict::retry;
    const int status = response.status;
    if (status >= 200 && status < 300) return Verdict::ok;
    if (status == 401) {
        // Only these three codes ask for a new sign-in. Another 401, or one without a readable
        // code, counts as refused, which keeps a caller from signing in again over it.
        const std::string code = errorCode(response);
        return code == "token_missing" || code == "token_invalid" || code == "token_expired" ? Verdict::signIn : Verdict::refused;
    }
    if (status == 412) return Verdict::conflict;
    // 408 is worth another try as well; what is left after this line, 3xx included, ends as
    // refused.
    if (status == 408 || status == 429 || status >= 500) return Verdict::retry;
    return Verdict::refused;
}

// The code sits one level down, as in {"error": {"code": "invalid_score"}}. contains() goes first
// because operator[] on a const object needs the key to be there.
std::string errorCode(const HttpResponse& response) {
    const auto body = bodyOf(response);
    if (!body || !body->contains("error") || !(*body)["error"].is_object()) return {};
    return text((*body)["error"], "code");
}

std::optional<std::int64_t> retryAfter(const HttpResponse& response) {
    const auto value = response.header("Retry-After");
    if (!value) return std::nullopt;
    // Only the form in seconds is understood; the date form of the header is no plain number and
    // gives nothing. Zero is kept, since "at once" differs from "not said".
    const auto seconds = integerText(*value);
    if (!seconds || *seconds < 0) return std::nullopt;
    return *seconds;
}

std::string describe(const HttpResponse& response) {
    if (!response.answered()) return "no answer (" + response.problem + ")";
    const std::string code = errorCode(response);
    return std::to_string(response.status) + (code.empty() ? "" : " " + code);
}

HttpRequest challenge(std::string_view publicKeyHex) {
    return request("POST", "/v1/session/challenge", {}, json{{"public_key", publicKeyHex}}.dump());
}

std::optional<std::string> challengeOf(const HttpResponse& response) {
    const auto body = bodyOf(response);
    if (!body || response.status != 200) return std::nullopt;
    std::string c = text(*body, "challenge");
    if (c.empty()) return std::nullopt;
    return c;
}

HttpRequest signIn(const SignInFields& fields) {
    json body{{"public_key", fields.publicKeyHex}, {"challenge", fields.challenge}, {"signature", fields.signatureHex}};
    // The optional fields are left out of the JSON when empty, so an empty string is not sent in
    // their place.
    if (!fields.displayName.empty()) body["display_name"] = fields.displayName;
    if (!fields.linkCode.empty()) body["link_code"] = fields.linkCode;
    if (!fields.recoveryCode.empty()) body["recovery_code"] = fields.recoveryCode;
    return request("POST", "/v1/session", {}, body.dump());
}

std::optional<Session> sessionOf(const HttpResponse& response) {
    const auto body = bodyOf(response);
    if (!body || (response.status != 200 && response.status != 201)) return std::nullopt;
    Session s{text(*body, "player_id"), text(*body, "token"), integer(*body, "expires_at"), text(*body, "display_name"),
              text(*body, "recovery_code")};
    // The player id and the token are required; the names and codes may be empty, and expiresAt is
    // 0 when the answer gives none.
    if (s.playerId.empty() || s.token.empty()) return std::nullopt;
    return s;
}

HttpRequest me(std::string_view token) { return request("GET", "/v1/me", token); }

std::optional<Me> meOf(const HttpResponse& response) {
    const auto body = bodyOf(response);
    if (!body || response.status != 200) return std::nullopt;
    Me m{text(*body, "player_id"), text(*body, "display_name")};
    if (m.playerId.empty()) return std::nullopt;
    return m;
}

HttpRequest rename(std::string_view token, std::string_view displayName) {
    return request("PUT", "/v1/me/name", token, json{{"display_name", displayName}}.dump());
}

// The key comes from the caller so that a post sent again after a lost answer can carry the same
// one, which lets the server tell a repeat from a second post. The score goes as a string, the
// form decimal() reads back.
HttpRequest postScore(std::string_view token, std::string_view board, std::int64_t score, std::string_view idempotencyKey) {
    HttpRequest r = request("POST", pathOf(board, "/scores"), token, json{{"score", std::to_string(score)}}.dump());
    r.headers.push_back({"Idempotency-Key", std::string(idempotencyKey)});
    return r;
}

HttpRequest unlock(std::string_view token, std::string_view achievement) {
    return request("PUT", "/v1/me/achievements/" + std::string(achievement), token, "{}");
}

HttpRequest achievements(std::string_view token) { return request("GET", "/v1/me/achievements", token); }

std::optional<std::vector<AchievementState>> achievementsOf(const HttpResponse& response) {
    const auto body = bodyOf(response);
    if (!body || response.status != 200 || !(*body)["achievements"].is_array()) return std::nullopt;
    std::vector<AchievementState> states;
    // Being listed is what makes an achievement unlocked here. Entries without an id are skipped,
    // and a missing time reads as 0.
    for (const auto& a : (*body)["achievements"])
        if (a.is_object() && !text(a, "id").empty()) states.push_back({text(a, "id"), true, integer(a, "unlocked_at")});
    return states;
}

HttpRequest topPage(std::string_view board, LeaderboardPeriod period, int limit) {
    return request("GET", pathOf(board, "?period=" + std::string(periodName(period)) + "&limit=" + std::to_string(limit)));
}

HttpRequest aroundMe(std::string_view token, std::string_view board, LeaderboardPeriod period, int count) {
    return request("GET", pathOf(board, "/around-me?period=" + std::string(periodName(period)) + "&count=" + std::to_string(count)),
                   token);
}

std::optional<Page> pageOf(const HttpResponse& response, std::string_view ownPlayerId) {
    const auto body = bodyOf(response);
    if (!body || response.status != 200 || !(*body)["entries"].is_array()) return std::nullopt;
    Page page;
    page.players = static_cast<int>(integer(*body, "players"));
    for (const auto& e : (*body)["entries"]) {
        if (!e.is_object()) continue;
        // An entry whose score is missing, negative or no decimal string is dropped and the rest
        // of the page stands. Ranks are the server's, so they can then show a gap.
        const auto score = e.contains("score") ? decimal(e["score"]) : std::nullopt;
        if (!score) continue;
        // The server's own flag or a matching player id marks the line. An empty ownPlayerId must
        // switch the second test off: an entry without player_id reads as empty too and would
        // match it.
        const bool own = (e.contains("own") && e["own"].is_boolean() && e["own"].get<bool>()) ||
                         (!ownPlayerId.empty() && text(e, "player_id") == ownPlayerId);
        page.entries.push_back({static_cast<int>(integer(e, "rank")), text(e, "display_name"), *score, integer(e, "posted_at"), own});
    }
    return page;
}

HttpRequest linkCode(std::string_view token) { return request("POST", "/v1/me/link-code", token, "{}"); }
HttpRequest recoveryCode(std::string_view token) { return request("POST", "/v1/me/recovery-code", token, "{}"); }

std::optional<Code> linkCodeOf(const HttpResponse& response) {
    const auto body = bodyOf(response);
    if (!body || response.status != 201 || text(*body, "link_code").empty()) return std::nullopt;
    return Code{text(*body, "link_code"), integer(*body, "expires_at")};
}

// Reads no expiry for a recovery code: expiresAt is a fixed 0, unlike in linkCodeOf().
std::optional<Code> recoveryCodeOf(const HttpResponse& response) {
    const auto body = bodyOf(response);
    if (!body || response.status != 201 || text(*body, "recovery_code").empty()) return std::nullopt;
    return Code{text(*body, "recovery_code"), 0};
}

HttpRequest putSave(std::string_view token, std::string bundle, std::int64_t replaces) {
    HttpRequest r = request("PUT", "/v1/me/save", token, std::move(bundle));
    // Replacing version 7 sends If-Match with "7" in quotes, so the server stores the bundle only
    // while 7 is still its version. Zero or less asks for a store only where no save exists. A
    // failed condition comes back as 412, the conflict of verdictOf().
    if (replaces > 0) r.headers.push_back({"If-Match", "\"" + std::to_string(replaces) + "\""});
    else r.headers.push_back({"If-None-Match", "*"});
    return r;
}

std::optional<std::int64_t> savedVersionOf(const HttpResponse& response) {
    const auto body = bodyOf(response);
    if (!body || (response.status != 200 && response.status != 201)) return std::nullopt;
    const std::int64_t version = integer(*body, "version");
    if (version <= 0) return std::nullopt;
    return version;
}

// Does not look at the status: whether the answer is a conflict at all is for the caller to settle
// with verdictOf().
std::optional<std::int64_t> currentVersionOf(const HttpResponse& response) {
    const auto body = bodyOf(response);
    if (!body || !(*body)["error"].is_object()) return std::nullopt;
    const std::int64_t version = integer((*body)["error"], "current_version");
    if (version <= 0) return std::nullopt;
    return version;
}

HttpRequest getSave(std::string_view token) { return request("GET", "/v1/me/save", token); }

// The body is the save itself and not JSON, so its version and time come in headers. The response
// is taken by value so that the bundle can be moved out instead of copied.
std::optional<CloudSave> cloudSaveOf(HttpResponse response) {
    if (!response.answered() || response.status != 200) return std::nullopt;
    CloudSave save;
    const auto version = response.header("X-Save-Version");
    const auto written = response.header("X-Save-Written-At");
    // The version is required because a later putSave() has to name it as the one it replaces; a
    // missing or unreadable time merely becomes 0.
    if (!version || !integerText(*version) || *integerText(*version) <= 0) return std::nullopt;
    save.version = *integerText(*version);
    save.writtenAt = written && integerText(*written) ? *integerText(*written) : 0;
    save.bundle = std::move(response.body);
    return save;
}

std::string freshIdempotencyKey() {
    static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device source;
    // Both bounds are inclusive, hence size() - 1: the 62 characters have the indexes 0 to 61. 32
    // such picks make about 190 bits, so two keys practically never meet.
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
    std::string key(32, 'A');
    for (char& c : key) c = kAlphabet[pick(source)];
    return key;
}

}  // namespace platform::protocol
