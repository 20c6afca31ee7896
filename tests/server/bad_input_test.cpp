// Bad input of every kind, against both stores: each a clear error with its
// code, and nothing stored.
#include <gtest/gtest.h>

#include <functional>

#include "redis_store.h"
#include "identity.h"
#include "server/store_fixture.h"
#include "sqlite_store.h"

namespace server_test {
namespace {

// Stays empty in the table test, whose final check expects no player on it.
const std::string kBoard = "LB_MOST_MONEY_0001";

// Gives each test a signed-in player whose name is known and who has no score, achievement or
// save. Whatever a refused request stored by mistake then shows up in expectNothingStored().
class BadInput : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        // The table test sends dozens of requests from one player and one address. With ordinary
        // limits some would answer 429 instead of the error they are meant to show.
        start({"--burst-per-player", "1000", "--burst-per-address", "1000"});
        ASSERT_EQ(signIn(*client_, player_, {{"display_name", "Kept"}}).status, 201);
    }
    // Nothing a refused request could have left: the board, the name, the achievements, the save.
    void expectNothingStored() {
        Answer top = send(*client_, "GET", "/v1/leaderboards/" + kBoard);
        EXPECT_EQ(top.body["players"], 0) << top.raw;
        Answer me = sendAs(*client_, player_, "GET", "/v1/me");
        EXPECT_EQ(me.body["display_name"], "Kept");
        EXPECT_EQ(sendAs(*client_, player_, "GET", "/v1/me/achievements").body["achievements"].size(), 0u);
        EXPECT_EQ(sendAs(*client_, player_, "GET", "/v1/me/save").code(), "no_save");
    }
    Device player_;
};

// One bad request and the error it must get. The token is not part of the headers; the loop adds
// it for rows that are signed in. The defaults at the end let a row leave out what is usual.
struct Case {
    const char* name;
    const char* method;
    std::string path;
    std::string body;
    httplib::Headers headers;
    int status;
    const char* code;
    bool signedIn = true;
    std::string contentType = "application/json";
};

// Built by the JSON library, which escapes quotes and control characters. The body is therefore
// valid JSON, and it is the name itself that gets refused.
std::string name(const std::string& n) { return nlohmann::json{{"display_name", n}}.dump(); }
// Takes any JSON value, so a row can send the score as a string or, with score(1000), as a bare
// number, which is refused even though its value is fine.
std::string score(const nlohmann::json& s) { return nlohmann::json{{"score", s}}.dump(); }
// Shared by the refused score posts although their bodies differ. A refused post must not be
// remembered under its key, or the next row could be taken for a reuse of it.
const httplib::Headers kKey{{"Idempotency-Key", "bad-input-key-1"}};

TEST_P(BadInput, EachIsAClearErrorAndNothingIsStored) {
    const std::string post = "/v1/leaderboards/" + kBoard + "/scores";
    // Forty arrays inside each other, all closed again: correct JSON that is refused for its depth
    // alone.
    std::string deep(40, '[');
    deep += std::string(40, ']');
    // Each row is meant to break one rule, so that the code names that rule. For example,
    // 9223372036854775808 is one more than the largest signed 64-bit number, and the row with
    // text/plain carries a name that would otherwise do.
    const std::vector<Case> cases{
        {"not json", "PUT", "/v1/me/name", "{display_name:", {}, 400, "malformed_json"},
        {"json but not an object", "PUT", "/v1/me/name", "[\"Jana\"]", {}, 400, "malformed_json"},
        {"nested too deep", "PUT", "/v1/me/name", "{\"display_name\":" + deep + "}", {}, 400, "malformed_json"},
        {"invalid UTF-8 in a string", "PUT", "/v1/me/name", "{\"display_name\":\"J\xC3\x28na\"}", {}, 400, "malformed_json"},
        {"huge body", "PUT", "/v1/me/name", name(std::string(20000, 'a')), {}, 413, "body_too_large"},
        {"huge save", "PUT", "/v1/me/save", "{\"format\":\"pfand-save\",\"version\":1,\"x\":\"" + std::string(1100000, 'a') + "\"}",
         {{"If-None-Match", "*"}}, 413, "body_too_large"},
        {"not a bundle", "PUT", "/v1/me/save", "{\"format\":\"other\",\"version\":1}", {{"If-None-Match", "*"}}, 400, "invalid_save"},
        {"text/plain body", "PUT", "/v1/me/name", name("Jana"), {}, 415, "unsupported_media_type", true, "text/plain"},
        {"name with markup", "PUT", "/v1/me/name", name("<b>Jana</b>"), {}, 400, "invalid_name"},
        {"name with a control character", "PUT", "/v1/me/name", name("Ja\u0007na"), {}, 400, "invalid_name"},
        {"name with a line break", "PUT", "/v1/me/name", name("Ja\nna"), {}, 400, "invalid_name"},
        {"name too long", "PUT", "/v1/me/name", name(std::string(25, 'a')), {}, 400, "invalid_name"},
        {"SQL-ish name", "PUT", "/v1/me/name", name("x'); DROP TABLE players;--"), {}, 400, "invalid_name"},
        {"empty name", "PUT", "/v1/me/name", name(""), {}, 400, "invalid_name"},
        {"name with a right-to-left override", "PUT", "/v1/me/name", name("abc\u202Eevil"), {}, 400, "invalid_name"},
        {"name of zero-width spaces", "PUT", "/v1/me/name", name("\u200B\u200B"), {}, 400, "invalid_name"},
        {"name with a space at the end", "PUT", "/v1/me/name", name("Jana "), {}, 400, "invalid_name"},
        {"name that is a number", "PUT", "/v1/me/name", R"({"display_name":42})", {}, 400, "invalid_field"},
        {"negative score", "POST", post, score("-1"), kKey, 400, "invalid_score"},
        {"score past 64 bits", "POST", post, score("9223372036854775808"), kKey, 400, "invalid_score"},
        {"huge score", "POST", post, score(std::string(40, '9')), kKey, 400, "invalid_score"},
        {"score as a JSON number", "POST", post, score(1000), kKey, 400, "invalid_score"},
        {"score in exponent form", "POST", post, score("1e9"), kKey, 400, "invalid_score"},
        {"score that is not a number", "POST", post, score("lots"), kKey, 400, "invalid_score"},
        {"score with a leading zero", "POST", post, score("0100"), kKey, 400, "invalid_score"},
        {"score with a space", "POST", post, score(" 100"), kKey, 400, "invalid_score"},
        {"score missing", "POST", post, "{}", kKey, 400, "invalid_score"},
        {"post without an idempotency key", "POST", post, score("100"), {}, 400, "invalid_idempotency_key"},
        {"idempotency key too short", "POST", post, score("100"), {{"Idempotency-Key", "abc"}}, 400, "invalid_idempotency_key"},
        {"board id with a slash-like character", "POST", "/v1/leaderboards/LB%3Cx%3E/scores", score("100"), kKey, 404, "unknown_leaderboard"},
        {"period that does not exist", "GET", "/v1/leaderboards/" + kBoard + "?period=month", "", {}, 400, "invalid_query", false},
        {"page too large", "GET", "/v1/leaderboards/" + kBoard + "?limit=101", "", {}, 400, "invalid_query", false},
        {"negative offset", "GET", "/v1/leaderboards/" + kBoard + "?offset=-1", "", {}, 400, "invalid_query", false},
        {"achievement id with markup", "PUT", "/v1/me/achievements/%3Cscript%3E", "", {}, 404, "unknown_achievement"},
        {"save version that is not a number", "GET", "/v1/me/saves/abc", "", {}, 404, "not_found"},
        {"save write naming no version", "PUT", "/v1/me/save", "{\"format\":\"pfand-save\",\"version\":1}", {{"If-Match", "latest"}}, 400, "invalid_field"},
        {"no such route", "GET", "/v1/nothing", "", {}, 404, "not_found", false},
        {"a route's other method", "DELETE", "/v1/me/name", "", {}, 405, "method_not_allowed"},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure, which would otherwise point to the same few lines for
        // every row.
        SCOPED_TRACE(c.name);
        httplib::Headers headers = c.headers;
        if (c.signedIn) headers.emplace("Authorization", "Bearer " + player_.token);
        Answer a = send(*client_, c.method, c.path, c.body, headers, c.contentType);
        EXPECT_EQ(a.status, c.status) << a.raw;
        EXPECT_EQ(a.code(), c.code) << a.raw;
        // Unknown routes and wrong methods must also answer with a JSON error, not with the HTTP
        // library's own page.
        EXPECT_FALSE(a.body.is_discarded()) << "the error is JSON: " << a.raw;
    }
    // Checked once after all rows, since a trace left by one of them would still be there.
    expectNothingStored();
}

// A sign-in takes two steps: ask for a challenge for a public key, then send it back signed. A
// challenge belongs to the key it was issued for and is good for one attempt.
TEST_P(BadInput, WrongAndReplayedSignaturesAndBadKeysSignNobodyIn) {
    Device d, other;
    const std::string keyHex = d.publicHex();
    auto challenge = [&](const std::string& key) {
        return send(*client_, "POST", "/v1/session/challenge", nlohmann::json{{"public_key", key}}.dump());
    };
    EXPECT_EQ(challenge("1234").code(), "invalid_key");
    // The right length, but not hexadecimal.
    EXPECT_EQ(challenge(std::string(64, 'z')).code(), "invalid_key");
    EXPECT_EQ(challenge(std::string(64, '0')).code(), "invalid_key");  // the identity: a small-order point

    auto attempt = [&](const std::string& ch, const std::string& signature, const std::string& key) {
        return send(*client_, "POST", "/v1/session",
                    nlohmann::json{{"public_key", key}, {"challenge", ch}, {"signature", signature}}.dump());
    };
    const std::string ch1 = challenge(keyHex).body["challenge"];
    // Signed by another key, or over another text: refused, and the challenge is used up.
    EXPECT_EQ(attempt(ch1, other.sign("pfand-services/v1 sign-in " + ch1), keyHex).code(), "bad_signature");
    // The right signature comes too late: the failed attempt before it used up the challenge, so
    // signatures cannot be tried one after another against the same one.
    EXPECT_EQ(attempt(ch1, d.sign("pfand-services/v1 sign-in " + ch1), keyHex).code(), "challenge_invalid");

    const std::string ch2 = challenge(keyHex).body["challenge"];
    // The signed text is a fixed prefix and then the challenge, and it has to match the server's
    // byte for byte.
    const std::string good = d.sign("pfand-services/v1 sign-in " + ch2);
    EXPECT_EQ(attempt(ch2, good, keyHex).status, 201);
    EXPECT_EQ(attempt(ch2, good, keyHex).code(), "challenge_invalid");  // replayed
    const std::string ch3 = challenge(keyHex).body["challenge"];
    // The signature is valid for the key sent with it, so the refusal can only come from the
    // challenge being issued to another key.
    EXPECT_EQ(attempt(ch3, other.sign("pfand-services/v1 sign-in " + ch3), other.publicHex()).code(),
              "challenge_invalid");  // issued to another key
    EXPECT_EQ(attempt(std::string(64, 'a'), good, keyHex).code(), "challenge_invalid");  // never issued
    // This challenge was never issued either, but its form is wrong, and that is checked first:
    // the answer is invalid_field and not challenge_invalid.
    EXPECT_EQ(attempt("xyz", good, keyHex).code(), "invalid_field");
    EXPECT_EQ(attempt(ch3, "00", keyHex).code(), "invalid_field");
}

TEST_P(BadInput, ExpiredAndStolenLookingTokensAreRefused) {
    Device other;
    signIn(*client_, other);
    auto asToken = [&](const std::string& token) {
        return send(*client_, "GET", "/v1/me", "", {{"Authorization", "Bearer " + token}});
    };
    // A post checks its token with the post itself: it answers the same, before its body, and stores nothing.
    int posts = 0;
    // Posts once with a good score and once with a bad one. Both must give the token's error;
    // invalid_score for the second would mean the body was looked at first.
    auto postCodes = [&](const std::string& token) {
        std::vector<std::string> codes;
        for (const std::string& body : {std::string(R"({"score":"10"})"), std::string(R"({"score":"x"})")}) {
            // A new key for each post, so that no answer can be a replay of an earlier one.
            const std::string key = "token-case-" + std::to_string(++posts);
            codes.push_back(send(*client_, "POST", "/v1/leaderboards/" + kBoard + "/scores", body,
                                 {{"Authorization", "Bearer " + token}, {"Idempotency-Key", key}})
                                .code());
        }
        return codes;
    };
    auto expectRefused = [&](const std::string& token, const std::string& code) {
        EXPECT_EQ(asToken(token).code(), code);
        EXPECT_EQ(postCodes(token), std::vector<std::string>(2, code));
    };
    std::string altered = player_.token;
    // Picks a letter that differs from the present one, so the token is changed whatever it ended
    // with.
    altered.back() = altered.back() == 'A' ? 'B' : 'A';
    // A token is the player id, a dot and the secret. Splitting it lets the cases join this secret
    // to another player's id, or send it with no id.
    const std::string secret = player_.token.substr(player_.token.find('.') + 1);
    const std::vector<std::pair<std::string, std::string>> cases{
        {"one character changed", altered},
        {"another player's id with this secret", other.playerId + "." + secret},
        {"cut short", player_.token.substr(0, player_.token.size() - 5)},
        {"no id", secret},
        {"garbage", "'; SELECT * FROM tokens; --"},
        {"very long", std::string(5000, 'a')},
    };
    for (const auto& [why, token] : cases) {
        SCOPED_TRACE(why);
        expectRefused(token, "token_invalid");
    }
    // A token without the word Bearer counts as missing, the same as no header at all.
    EXPECT_EQ(send(*client_, "GET", "/v1/me", "", {{"Authorization", player_.token}}).code(), "token_missing");
    EXPECT_EQ(send(*client_, "GET", "/v1/me").code(), "token_missing");

    // A token past its time: the store holds it expired, as a month later it would.
    const std::string hash = pfs::secretHash(player_.token);
    // Ten seconds in the past, far enough that rounding to whole seconds cannot make it valid
    // still.
    const auto expired = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch()).count() - 10;
    const auto id = std::stoll(player_.playerId);
    // Writes to the store directly, past the running server, because no request can set an expiry.
    // The server must notice the change on its next look at the token.
    if (GetParam() == "redis") {
        pfs::RedisLink::Options o;
        o.primary = {"127.0.0.1", redis_->port()};
        pfs::RedisStore(o).putToken(id, hash, expired);
    } else {
        pfs::SqliteStore(pfs::SqliteStore::Options{folder_ / "services.sqlite"}).putToken(id, hash, expired);
    }
    // An expired token has a code of its own, so a client can tell it from one that was never
    // good.
    expectRefused(player_.token, "token_expired");
    EXPECT_EQ(asToken(player_.token).status, 401);
    // This is the other player's first accepted post. One of the earlier posts sent under that
    // player's id getting through would make the count higher than 1.
    EXPECT_EQ(postScore(*client_, other, kBoard, "10", "token-case-last").body["posts"], 1) << "a refused post was stored";
}

TEST_P(BadInput, TooManyRequestsAreRefusedWithRetryAfter) {
    // At 0.001 requests a second the next one is earned after 1000 seconds, so the burst of three
    // is all the player gets during the test.
    start({"--rate-per-player", "0.001", "--burst-per-player", "3"});
    int refused = 0;
    // Requests 0, 2 and 4 read and 1 and 3 post. The first three use up the burst, and one post
    // and one read are then refused, which makes the two expected below.
    for (int i = 0; i < 5; ++i) {
        // Posts count against the limit like any other request.
        Answer a = i % 2 ? postScore(*client_, player_, kBoard, "10", "limit-key-" + std::to_string(i))
                         : sendAs(*client_, player_, "GET", "/v1/me");
        if (a.status == 429) {
            ++refused;
            EXPECT_EQ(a.code(), "rate_limited");
            // At least one second, since a 0 would invite the client to try again at once.
            EXPECT_GE(std::stoi(a.header("Retry-After")), 1);
        }
    }
    EXPECT_EQ(refused, 2);
    // The health route needs no token, so here the limit can go by the address alone: two requests
    // pass and the third is refused.
    start({"--rate-per-address", "0.001", "--burst-per-address", "2"});
    send(*client_, "GET", "/v1/health");
    send(*client_, "GET", "/v1/health");
    EXPECT_EQ(send(*client_, "GET", "/v1/health").code(), "rate_limited");
}

TEST_P(BadInput, UnknownBoardsAndAchievementsOfAConfiguredServerAreRefused) {
    // With both lists given, the server knows these ids and no others.
    start({"--leaderboards", kBoard, "--achievements", "ACH_CASH_500_00001"});
    EXPECT_EQ(postScore(*client_, player_, "LB_OTHER", "10", "unknown-board-1").code(), "unknown_leaderboard");
    EXPECT_EQ(sendAs(*client_, player_, "PUT", "/v1/me/achievements/ACH_OTHER").code(), "unknown_achievement");
    // The listed id still works, so the refusals above come from the list and not from the routes
    // being closed.
    EXPECT_EQ(sendAs(*client_, player_, "PUT", "/v1/me/achievements/ACH_CASH_500_00001").status, 201);
}

// Runs each test above once for each store; both must give the same codes.
INSTANTIATE_TEST_SUITE_P(BothStores, BadInput, ::testing::Values("sqlite", "redis"), storeName);

}  // namespace
}  // namespace server_test
