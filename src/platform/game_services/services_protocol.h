#pragma once
// The requests of the pfand-services protocol (server/API.md) and what their
// answers mean, as plain functions: the online provider sends what these build
// and reads what they parse, and tests check them without a server.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/game_services/game_services.h"
#include "platform/game_services/http_transport.h"

namespace platform::protocol {

// What an answer means for the request that got it.
enum class Verdict {
    ok,         // 2xx
    retry,      // no answer, 429, 5xx: send again later (after Retry-After, if given)
    signIn,     // 401 for the token: sign in again, then send again
    conflict,   // 412 on a cloud save
    refused,    // any other 4xx: sending it again would be refused again
};
Verdict verdictOf(const HttpResponse& response);
// The error's code ("invalid_score"), or "" when the answer carries none.
std::string errorCode(const HttpResponse& response);
// Seconds to wait before the next request (Retry-After), if the answer says.
std::optional<std::int64_t> retryAfter(const HttpResponse& response);
// One line for the log: the status and the error code, or why there was no answer.
std::string describe(const HttpResponse& response);

HttpRequest challenge(std::string_view publicKeyHex);
std::optional<std::string> challengeOf(const HttpResponse& response);

struct SignInFields {
    std::string publicKeyHex;
    std::string challenge;
    std::string signatureHex;
    std::string displayName;  // for a new player; left out when empty
    std::string linkCode;
    std::string recoveryCode;
};
HttpRequest signIn(const SignInFields& fields);

struct Session {
    std::string playerId;
    std::string token;
    std::int64_t expiresAt = 0;
    std::string displayName;
    std::string recoveryCode;  // only for a new player or a used recovery code
};
std::optional<Session> sessionOf(const HttpResponse& response);

HttpRequest me(std::string_view token);
struct Me {
    std::string playerId;
    std::string displayName;
};
std::optional<Me> meOf(const HttpResponse& response);
HttpRequest rename(std::string_view token, std::string_view displayName);

HttpRequest postScore(std::string_view token, std::string_view board, std::int64_t score, std::string_view idempotencyKey);
HttpRequest unlock(std::string_view token, std::string_view achievement);
HttpRequest achievements(std::string_view token);
// The unlocked achievements with their times.
std::optional<std::vector<AchievementState>> achievementsOf(const HttpResponse& response);

// Top page and the page around the player. ownPlayerId marks the player's own lines.
HttpRequest topPage(std::string_view board, LeaderboardPeriod period, int limit);
HttpRequest aroundMe(std::string_view token, std::string_view board, LeaderboardPeriod period, int count);
struct Page {
    std::vector<LeaderboardEntry> entries;
    int players = 0;
};
std::optional<Page> pageOf(const HttpResponse& response, std::string_view ownPlayerId);

HttpRequest linkCode(std::string_view token);
HttpRequest recoveryCode(std::string_view token);
struct Code {
    std::string code;
    std::int64_t expiresAt = 0;
};
std::optional<Code> linkCodeOf(const HttpResponse& response);
std::optional<Code> recoveryCodeOf(const HttpResponse& response);

// replaces 0: the player's first save (If-None-Match: *).
HttpRequest putSave(std::string_view token, std::string bundle, std::int64_t replaces);
// The version stored; for a conflict the newest version.
std::optional<std::int64_t> savedVersionOf(const HttpResponse& response);
std::optional<std::int64_t> currentVersionOf(const HttpResponse& response);
HttpRequest getSave(std::string_view token);
std::optional<CloudSave> cloudSaveOf(HttpResponse response);

// A fresh Idempotency-Key: 32 characters of A-Z a-z 0-9 from the system's random source.
std::string freshIdempotencyKey();

}  // namespace platform::protocol
