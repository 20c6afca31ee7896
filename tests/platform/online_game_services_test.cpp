// The online provider against a scripted transport, under a virtual clock:
// how long it waits after a failure (doubling with jitter, never less than the
// server's Retry-After), that reads are never sent again, that a refused token
// leads to one new sign-in, what the outbox keeps and replaces, and what the
// protocol's pieces make of addresses, names and answers.
#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>

#include "game/components.h"
#include "platform/debug_log.h"
#include "platform/files.h"
#include "platform/frame_loop.h"
#include "platform/game_services/online_game_services.h"
#include "platform/game_services/services_protocol.h"
#include "support/temp_data_folder.h"

namespace {

using platform::Delivery;
using platform::HttpRequest;
using platform::HttpResponse;

HttpResponse answer(int status, nlohmann::json body, std::vector<platform::HttpHeader> headers = {}) {
    return {Delivery::answered, status, std::move(headers), body.dump(), ""};
}
// The request never left, so the server cannot have acted on it. That differs from
// Delivery::unknown, where it may have.
HttpResponse noAnswer() { return {Delivery::notSent, 0, {}, "", "Connection"}; }
// The error form of the protocol: the status together with a code inside an "error" object. Some
// statuses get their meaning from the code.
HttpResponse error(int status, const std::string& code, std::vector<platform::HttpHeader> headers = {}) {
    return answer(status, {{"error", {{"code", code}, {"message", "m"}}}}, std::move(headers));
}

// Answers requests from a script in order; a request beyond it gets no answer.
class ScriptedTransport final : public platform::HttpTransport {
public:
    // One request with the virtual time at which it went out, from which the tests work out the
    // waits.
    struct Sent {
        HttpRequest request;
        double atSeconds;
    };
    // Locks because a request may come from another thread than the test that fills the script.
    // The request is noted before an answer is chosen, so tries without an answer count too.
    HttpResponse send(const HttpRequest& request) override {
        std::lock_guard lock(mutex_);
        sent_.push_back({request, std::chrono::duration<double>(*now_).count()});
        // An empty script stands for an unreachable server: a test makes an outage by scripting
        // nothing.
        if (answers_.empty()) return noAnswer();
        auto next = std::move(answers_.front());
        answers_.pop_front();
        return next;
    }
    void then(HttpResponse response) {
        std::lock_guard lock(mutex_);
        answers_.push_back(std::move(response));
    }
    // Returns a copy, so a test can go through the requests while more are being sent.
    std::vector<Sent> sent() {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    // Must point at the fixture's time before the first request, since send reads through it.
    const platform::Duration* now_ = nullptr;

private:
    std::mutex mutex_;
    std::deque<HttpResponse> answers_;
    std::vector<Sent> sent_;
};

class OnlineProvider : public ::testing::Test {
protected:
    // The log member is already built when this body runs; the destructor takes the sink out
    // again, so lines of other tests do not reach it.
    OnlineProvider() { platform::log::addSink(log); }
    ~OnlineProvider() override { platform::log::removeSink(log); }

    // Builds the provider on the first call, or again after provider_ was reset, over the same
    // folder and secrets. The transport pointer is set here too, so a test must call this before
    // it scripts answers. The jitter is read through the fixture at each use, so a test can set
    // its value beforehand.
    platform::OnlineGameServices& provider() {
        if (!provider_) {
            auto owned = std::make_unique<ScriptedTransport>();
            // Kept before ownership moves into the provider; it is valid as long as that provider
            // lives.
            transport = owned.get();
            transport->now_ = &now_;
            provider_ = std::make_unique<platform::OnlineGameServices>(platform::OnlineGameServices::Options{
                {"http", "127.0.0.1", 8080, ""}, folder.path() / "game-services" / "online.sqlite", "Jana", std::move(owned),
                secrets, [this] { return jitter; }});
        }
        return *provider_;
    }
    // Lets time pass frame by frame: answers and timed retries run as in the game.
    void advance(double seconds) {
        // The half rounds to the nearest whole frame: 0.1 s gives 6 frames, 29 s gives 1740.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) frame();
    }
    void frame() {
        clock.advance(platform::kFrameStep);
        // Copied before the loop runs, so that a request sent during this frame carries this
        // frame's time.
        now_ = clock.now();
        loop.runFrame();
    }
    // Scripts the two answers of one sign-in in the order they are asked for: the challenge, then
    // the session. Call it before the step that makes the provider sign in, or that step finds an
    // empty script.
    void answerSignIn(const std::string& token = "token-1") {
        transport->then(answer(200, {{"challenge", std::string(64, 'a')}, {"expires_in", 120}}));
        transport->then(answer(201, {{"player_id", "7"}, {"token", token}, {"expires_at", 1900000000}, {"display_name", "Jana"},
                                     {"recovery_code", "ABCD-EFGH-JKMN-PQRS-TVWX"}}));
    }
    // Gives the sign-in one frame to finish. A callback that has not come by then counts as a
    // failure, just like one that says false.
    bool signIn() {
        std::optional<bool> got;
        provider().authenticate([&](bool ok) { got = ok; });
        frame();
        return got.value_or(false);
    }
    std::vector<std::string> paths() {
        std::vector<std::string> all;
        for (const auto& s : transport->sent()) all.push_back(s.request.method + " " + s.request.path);
        return all;
    }
    // Compares the name exactly as written and returns the first match; a header that is absent
    // gives an empty string.
    std::string header(const HttpRequest& request, const std::string& name) {
        for (const auto& h : request.headers)
            if (h.name == name) return h.value;
        return "";
    }

    // Declared before the provider, so it is destroyed after it: the provider is gone before the
    // folder that holds its database.
    TempDataFolder folder;
    std::shared_ptr<platform::MemorySecretStore> secrets = std::make_shared<platform::MemorySecretStore>();
    double jitter = 0.999;  // the longest wait of each try
    platform::VirtualClock clock;
    platform::Duration now_{0};
    platform::FrameLoop loop{game::components(), clock, {}};
    ScriptedTransport* transport = nullptr;
    std::unique_ptr<platform::OnlineGameServices> provider_;
    std::shared_ptr<platform::RecordingLogSink> log = std::make_shared<platform::RecordingLogSink>();
};

TEST_F(OnlineProvider, SignInSignsTheChallengeAndKeepsTheSecretsOutOfTheLogAndTheDatabase) {
    provider();
    answerSignIn("secret-token-123");
    ASSERT_TRUE(signIn());
    ASSERT_EQ(paths(), (std::vector<std::string>{"POST /v1/session/challenge", "POST /v1/session"}));
    const auto body = nlohmann::json::parse(transport->sent()[1].request.body);
    EXPECT_EQ(body["display_name"], "Jana");
    EXPECT_EQ(body["signature"].get<std::string>().size(), 128u);
    const auto key = secrets->read("device-key");
    ASSERT_TRUE(key);
    // The secret store is the one place where the token is expected; the checks below look for it
    // in the log and the database.
    EXPECT_EQ(secrets->read("session-token"), "secret-token-123");
    EXPECT_EQ(provider().takeRecoveryCode(), "ABCD-EFGH-JKMN-PQRS-TVWX");
    EXPECT_EQ(provider().takeRecoveryCode(), std::nullopt) << "shown once";
    // The device key is checked along with the token: neither may appear in any line logged up to
    // now.
    for (const auto& line : log->takeNew()) {
        EXPECT_EQ(line.text.find("secret-token-123"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(*key), std::string::npos) << line.text;
    }
    // Ends the provider first, so that its database is closed before the bytes are read. The
    // search runs over the raw file, so it would find the token in any table.
    provider_.reset();
    std::string database;
    platform::readWholeFile(folder.path() / "game-services" / "online.sqlite", database);
    EXPECT_EQ(database.find("secret-token-123"), std::string::npos);
    // The next start shows the kept token: one request, no new sign-in.
    provider();
    // The new provider has a new transport with an empty record, so paths() below shows the
    // requests since the restart alone.
    transport->then(answer(200, {{"player_id", "7"}, {"display_name", "Jana"}}));
    ASSERT_TRUE(signIn());
    EXPECT_EQ(paths(), (std::vector<std::string>{"GET /v1/me"}));
    EXPECT_EQ(header(transport->sent()[0].request, "Authorization"), "Bearer secret-token-123");
}

TEST_F(OnlineProvider, AFailedPostWaitsDoublingUpToTwoMinutesAndNeverLessThanRetryAfter) {
    provider();
    answerSignIn();
    ASSERT_TRUE(signIn());
    // The third request, after the two of the sign-in. It is answered with a failure that asks for
    // a longer wait than the provider's own first step.
    transport->then(error(503, "unavailable", {{"Retry-After", "30"}}));
    std::optional<bool> posted;
    provider().reportScore(1040, "LB", [&](bool ok) { posted = ok; });
    advance(0.1);
    // The callback reports that the post did not get through, while the entry itself stays in the
    // outbox for later tries.
    EXPECT_EQ(posted, false) << "queued, not posted";
    // Nothing goes out before the server's 30 s, not even a new post or a read.
    provider().reportScore(2000, "LB", nullptr);
    advance(29);
    EXPECT_EQ(transport->sent().size(), 3u);
    // Then only failures without an answer: each wait twice the one before, up to 120 s.
    advance(2 + 1 + 2 + 4 + 8 + 16 + 32 + 64 + 120 + 120 + 1);
    const auto sent = transport->sent();
    // Two for the sign-in, the post that got the 503, the try after its 30 s, and eight more with
    // growing gaps.
    ASSERT_GE(sent.size(), 12u);
    EXPECT_GE(sent[3].atSeconds - sent[2].atSeconds, 30.0);
    std::vector<double> gaps;
    // Starts at the gap after sent[3]; the one before it belongs to Retry-After and is checked
    // above. The 503 already counts as a failure, so this row begins with 2 s and not 1 s. After
    // 64 the doubling would give 128, which is cut to 120.
    for (std::size_t i = 4; i < sent.size(); ++i) gaps.push_back(sent[i].atSeconds - sent[i - 1].atSeconds);
    const std::vector<double> expected{2, 4, 8, 16, 32, 64, 120, 120};
    for (std::size_t i = 0; i < expected.size() && i < gaps.size(); ++i) EXPECT_NEAR(gaps[i], expected[i], 0.1) << i;
    // The first post may have been stored (a 503 says so): every try is that post with its key.
    for (std::size_t i = 3; i < sent.size(); ++i) {
        // 1040 and not 2000: the later, higher score waits behind the first post and does not
        // change it.
        EXPECT_EQ(sent[i].request.body, R"({"score":"1040"})");
        EXPECT_EQ(header(sent[i].request, "Idempotency-Key"), header(sent[3].request, "Idempotency-Key"));
    }
}

TEST_F(OnlineProvider, TheJitterSpreadsAWaitOverItsSecondHalf) {
    // The other end of the range: 0 gives half of a step, while the fixture's 0.999 gives nearly
    // all of it.
    jitter = 0;
    provider();
    advance(0.1);
    provider().reportScore(1, "LB", nullptr);  // signed out: a sign-in is tried
    advance(0.1);
    // No answer is scripted, so every try fails. The steps of 1, 2 and 4 s shrink to 0.5, 1 and 2
    // s, 3.5 s together, well within this time.
    advance(1 + 2 + 4 + 0.5);
    const auto sent = transport->sent();
    ASSERT_GE(sent.size(), 4u);
    // Begins with the second wait; the first, between sent[0] and sent[1], is not measured.
    EXPECT_NEAR(sent[2].atSeconds - sent[1].atSeconds, 1.0, 0.1);  // half of 2 s
    EXPECT_NEAR(sent[3].atSeconds - sent[2].atSeconds, 2.0, 0.1);  // half of 4 s
}

TEST_F(OnlineProvider, AReadThatFailsIsNeverSentAgain) {
    provider();
    answerSignIn();
    ASSERT_TRUE(signIn());
    // No leaderboard screen: nothing is asked.
    provider().showLeaderboard("LB");
    // Sends nothing either: the list of requests at the end holds only the sign-in and the one
    // read of the save.
    provider().loadAchievements({"A"}, nullptr);
    std::optional<platform::CloudOutcome> cloud;
    provider().loadCloudSave([&](platform::CloudOutcome outcome, std::optional<platform::CloudSave>) { cloud = outcome; });
    frame();
    // The caller learns of the failure within the frame, so the game is not left waiting for an
    // answer.
    EXPECT_EQ(cloud, platform::CloudOutcome::offline);
    // Five times the longest wait of a post, so a read put into the outbox would have gone out
    // again by now.
    advance(600);
    EXPECT_EQ(paths(), (std::vector<std::string>{"POST /v1/session/challenge", "POST /v1/session", "GET /v1/me/save"}));
}

TEST_F(OnlineProvider, ARefusedTokenSignsInOnceAgainAndThePostGoesWithTheNewOne) {
    provider();
    answerSignIn("old");
    ASSERT_TRUE(signIn());
    // The script in the order it is used up: the refused post, the two answers of a new sign-in,
    // then the same post accepted.
    transport->then(error(401, "token_expired"));
    answerSignIn("new");
    transport->then(answer(200, {{"score", "5"}, {"posts", 1}, {"rank", {{"all", 1}}}}));
    std::optional<bool> posted;
    provider().reportScore(5, "LB", [&](bool ok) { posted = ok; });
    advance(0.1);
    EXPECT_EQ(posted, true);
    const auto sent = transport->sent();
    // Two for the first sign-in, the refused post, two for the second sign-in, and the post again
    // as sent[5].
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(header(sent[2].request, "Authorization"), "Bearer old");
    EXPECT_EQ(header(sent[5].request, "Authorization"), "Bearer new");
    // The same key as before, so to the server the second try is the same post and not another
    // one.
    EXPECT_EQ(header(sent[5].request, "Idempotency-Key"), header(sent[2].request, "Idempotency-Key"));
    EXPECT_TRUE(provider().describeState().find("queued=0") != std::string::npos);
}

TEST_F(OnlineProvider, APostTheServerRefusesForGoodIsDropped) {
    provider();
    answerSignIn();
    ASSERT_TRUE(signIn());
    transport->then(error(404, "unknown_leaderboard"));
    std::optional<bool> posted;
    provider().reportScore(5, "NOPE", [&](bool ok) { posted = ok; });
    // Time enough for several tries at the steps a retry would take; the request count below shows
    // that none was made.
    advance(60);
    EXPECT_EQ(posted, false);
    EXPECT_EQ(transport->sent().size(), 3u);
    // The entry has to leave the outbox, otherwise it would be tried again and hold up what is
    // queued behind it.
    EXPECT_EQ(provider().queued(), 0u);
}

TEST_F(OnlineProvider, AGameStartedWithoutTheServerSignsInWhenThePlayerAsksForACode) {
    provider();
    EXPECT_FALSE(signIn()) << "no server at the start";
    // With nothing in the outbox the failed sign-in is not tried again by itself: the requests
    // listed below show no extra challenge from these two seconds.
    advance(2);  // past the first wait
    answerSignIn();
    transport->then(answer(201, {{"link_code", "ABCD-2345"}, {"expires_at", 1900000000}}));
    std::optional<platform::AccountAnswer> got;
    // Asking for a code is what starts the second sign-in; the code is requested as soon as that
    // has worked, in the same call for the player.
    provider().makeLinkCode([&](platform::AccountAnswer a) { got = std::move(a); });
    advance(0.1);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->outcome, platform::AccountOutcome::done);
    EXPECT_EQ(got->code, "ABCD-2345");
    // The first challenge is the failed one from the start, which got no answer and so no session
    // request after it.
    EXPECT_EQ(paths(), (std::vector<std::string>{"POST /v1/session/challenge", "POST /v1/session/challenge", "POST /v1/session",
                                                 "POST /v1/me/link-code"}));
    EXPECT_TRUE(provider().signedIn());
}

TEST(OnlineStore, ANewerScoreReplacesAnUnsentOneButNotAHigherOneOrOneThatMayHaveArrived) {
    TempDataFolder folder;
    platform::OnlineStore store(folder.path() / "online.sqlite");
    ASSERT_TRUE(store.open());
    const auto first = store.queueScore("LB", 100);
    ASSERT_TRUE(first);
    // The second call finds the waiting entry and returns its number instead of adding another.
    EXPECT_EQ(store.queueUnlock("A"), store.queueUnlock("A")) << "an unlock is queued once";
    const std::string key = store.first()->idempotencyKey;
    EXPECT_EQ(store.queueScore("LB", 300), first) << "same place";
    EXPECT_EQ(store.first()->body, "300");
    // The key stands for one exact body. The protocol has an error for a key that comes back with
    // a different one, idempotency_mismatch.
    EXPECT_NE(store.first()->idempotencyKey, key) << "another body, another key";
    EXPECT_EQ(store.queueScore("LB", 200), first);
    EXPECT_EQ(store.first()->body, "300") << "the board keeps the best";
    EXPECT_NE(store.queueScore("other", 1), first);
    // From here the entry is frozen: the server may already hold 300 under its key, so a higher
    // score needs an entry of its own.
    store.setAttempted(*first, true);
    const auto later = store.queueScore("LB", 400);
    EXPECT_NE(later, first) << "an entry that may have reached the server is sent again as it was";
    EXPECT_EQ(store.first()->body, "300");
    const auto save = store.queueSave("one");
    // A newer save takes the place of a waiting one, since only the latest is of use.
    EXPECT_EQ(store.queueSave("two"), save);
    store.dropSaves();
    std::vector<std::string> kinds;
    for (const auto& e : store.entries()) kinds.push_back(e.target + "=" + e.body);
    // In the order of queueing: 300 kept the place of the first 100, the unlock is there once with
    // an empty body, 400 went to the end, and the save is gone.
    EXPECT_EQ(kinds, (std::vector<std::string>{"LB=300", "A=", "other=1", "LB=400"}));
}

TEST(ServicesProtocol, ServerAddresses) {
    // For an address that is refused, origin and prefix are not looked at.
    struct Case {
        const char* url;
        bool ok;
        const char* origin;
        const char* prefix;
    };
    for (const Case& c : {Case{"https://games.example.org", true, "https://games.example.org:443", ""},
                          Case{"https://games.example.org:8443/pfand/", true, "https://games.example.org:8443", "/pfand"},
                          Case{"http://127.0.0.1:29001", true, "http://127.0.0.1:29001", ""},
                          Case{"http://localhost:8080", true, "http://localhost:8080", ""},
                          Case{"http://[::1]:8080", true, "http://[::1]:8080", ""},
                          Case{"https://[2001:db8::5]:8443", true, "https://[2001:db8::5]:8443", ""},
                          Case{"http://games.example.org", false, "", ""},  // a token must not travel in the clear
                          Case{"http://127.example.org", false, "", ""},     // a name is looked up: it may point anywhere
                          Case{"http://127.0.0.1.example.org", false, "", ""}, Case{"http://::1", false, "", ""},
                          Case{"ftp://x", false, "", ""}, Case{"https://", false, "", ""},
                          Case{"https://host:0", false, "", ""}, Case{"https://host:99999", false, "", ""},
                          Case{"https://host/a?b", false, "", ""}, Case{"https://ho st", false, "", ""}}) {
        SCOPED_TRACE(c.url);
        const auto parsed = platform::parseServerAddress(c.url);
        ASSERT_EQ(parsed.address.has_value(), c.ok) << parsed.problem;
        if (!c.ok) {
            // The message names the setting, so that whoever wrote the address knows where to
            // correct it.
            EXPECT_NE(parsed.problem.find("game_services_url"), std::string::npos);
            continue;
        }
        EXPECT_EQ(parsed.address->origin(), c.origin);
        EXPECT_EQ(parsed.address->prefix, c.prefix);
    }
}

TEST(ServicesProtocol, DisplayNamesTheServerWouldTake) {
    // Letters of other scripts count as letters; a dot, underscore, hyphen, apostrophe and single
    // inner spaces pass too.
    for (const char* good : {"Jana", "Zoë", "李雷", "Anne-Marie O'Neil", "a.b_c", "x"}) EXPECT_TRUE(platform::acceptableDisplayName(good)) << good;
    // Spaces at either end or doubled, markup signs, a tab, and a name of 25 characters are
    // refused. So is a character that cannot be seen, as it would let two names look the same.
    for (const char* bad : {"", " Jana", "Jana ", "Ja  na", "<b>", "x'); DROP TABLE", "tab\there", "1234567890123456789012345",
                            "\xff", "a\xe2\x80\x8b"})  // invalid UTF-8, a zero-width space
        EXPECT_FALSE(platform::acceptableDisplayName(bad)) << bad;
}

TEST(ServicesProtocol, WhatAnAnswerMeans) {
    using platform::protocol::Verdict;
    struct Case {
        HttpResponse response;
        Verdict verdict;
    };
    // Status 401 is split by its code: a bad token is cured by a new sign-in, while a bad
    // signature would fail again. No answer, an unknown delivery, 429 and the 5xx answers may pass
    // with time, so they are tried again. The other 4xx answers here are final, except 412, which
    // reports a conflict of versions.
    for (const Case& c : {Case{answer(200, {}), Verdict::ok}, Case{answer(201, {}), Verdict::ok}, Case{noAnswer(), Verdict::retry},
                          Case{{Delivery::unknown, 0, {}, "", "Read"}, Verdict::retry}, Case{error(429, "rate_limited"), Verdict::retry},
                          Case{error(503, "unavailable"), Verdict::retry}, Case{error(500, "internal"), Verdict::retry},
                          Case{error(401, "token_expired"), Verdict::signIn}, Case{error(401, "token_invalid"), Verdict::signIn},
                          Case{error(401, "bad_signature"), Verdict::refused}, Case{error(412, "version_conflict"), Verdict::conflict},
                          Case{error(400, "invalid_score"), Verdict::refused}, Case{error(422, "idempotency_mismatch"), Verdict::refused},
                          Case{error(413, "body_too_large"), Verdict::refused}}) {
        SCOPED_TRACE(platform::protocol::describe(c.response));
        EXPECT_EQ(platform::protocol::verdictOf(c.response), c.verdict);
    }
    // Header names are matched without regard to case. A value that is not a number counts as no
    // header at all.
    EXPECT_EQ(platform::protocol::retryAfter(error(429, "rate_limited", {{"retry-after", "7"}})), 7);
    EXPECT_EQ(platform::protocol::retryAfter(error(429, "rate_limited", {{"Retry-After", "soon"}})), std::nullopt);
    // Scores travel as decimal strings because many JSON readers hold numbers as doubles, which
    // are exact only up to 2^53. The last argument is the player's own id, which marks the entry
    // of player 7 as own. That entry has no posted_at and is still taken.
    const auto page = platform::protocol::pageOf(
        answer(200, {{"players", 3},
                     {"entries", {{{"rank", 1}, {"player_id", "9"}, {"display_name", "A"}, {"score", "9223372036854775807"}, {"posted_at", 5}},
                                  {{"rank", 2}, {"player_id", "7"}, {"display_name", "B"}, {"score", "12"}},
                                  {{"rank", 3}, {"player_id", "8"}, {"display_name", "C"}, {"score", 12}}}}}),
        "7");
    ASSERT_TRUE(page);
    // The server's own count, not the number of entries read: it stays 3 although one entry is
    // dropped.
    EXPECT_EQ(page->players, 3);
    ASSERT_EQ(page->entries.size(), 2u) << "a score that is no decimal string is left out";
    EXPECT_EQ(page->entries[0].bestScore, std::numeric_limits<std::int64_t>::max());
    EXPECT_TRUE(page->entries[1].own);
}

}  // namespace
