// The API against both stores: every test here runs once on SQLite and once on Redis.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "platform/sqlite_database.h"
#include "score_bound.h"
#include "server/store_fixture.h"

namespace server_test {
namespace {

// The score tests expect exact player counts and ranks on this board, so each needs it empty at
// its start.
const std::string kBoard = "LB_MOST_MONEY_0001";

// Adds nothing to the fixture, but gives the tests a suite name that can be instantiated for both
// stores; GetParam() is the store's name. A test calls start() again when it needs other server
// options, and the players already in the store stay there.
class Api : public StoreFixture {};

TEST_P(Api, SignInMakesAPlayerWhoseKeySignsInAgainAndWhoseTokenSurvivesARestart) {
    Device d;
    // The first sign-in with a key answers 201 and makes the player; later ones with the same key
    // answer 200. signIn also keeps the player id, token and recovery code in the device, for
    // sendAs and postScore to use.
    Answer first = signIn(*client_, d, {{"display_name", "Jürgen"}});
    ASSERT_EQ(first.status, 201) << first.raw;
    EXPECT_EQ(first.body["display_name"], "Jürgen");
    EXPECT_FALSE(first.body.value("recovery_code", "").empty());
    // Kept aside because the second sign-in puts a new token into d. Both tokens are needed below
    // to show that they live independently.
    const std::string firstToken = d.token;

    Answer again = signIn(*client_, d);
    ASSERT_EQ(again.status, 200) << again.raw;
    EXPECT_EQ(again.body["player_id"], first.body["player_id"]);
    EXPECT_FALSE(again.body.contains("recovery_code"));  // shown once

    start();  // a new server process on the same store
    Device old = d;
    old.token = firstToken;
    Answer me = sendAs(*client_, old, "GET", "/v1/me");
    ASSERT_EQ(me.status, 200) << me.raw;
    EXPECT_EQ(me.body["player_id"], d.playerId);
    // Two sign-ins with one key are still one device.
    EXPECT_EQ(me.body["devices"], 1);

    // Signs out the first token only. Reading and posting with it are both tried afterwards, then
    // the second token must still work.
    EXPECT_EQ(sendAs(*client_, old, "DELETE", "/v1/session").status, 204);
    EXPECT_EQ(sendAs(*client_, old, "GET", "/v1/me").code(), "token_invalid");
    EXPECT_EQ(postScore(*client_, old, kBoard, "10", "signed-out-post").code(), "token_invalid");
    EXPECT_EQ(sendAs(*client_, d, "GET", "/v1/me").status, 200);  // the other token lives on
}

TEST_P(Api, ALinkCodeAddsASecondDeviceOnceAndARecoveryCodeBringsThePlayerBack) {
    // Four devices with a key each: the phone makes the player, the tablet joins by link code, the
    // stranger comes too late with the same code, and the reinstalled one returns by recovery
    // code.
    Device phone, tablet, reinstalled, stranger;
    ASSERT_EQ(signIn(*client_, phone).status, 201);
    Answer code = sendAs(*client_, phone, "POST", "/v1/me/link-code");
    ASSERT_EQ(code.status, 201) << code.raw;
    std::string link = code.body["link_code"];
    for (char& ch : link) ch = static_cast<char>(std::tolower(ch));  // typed in lowercase: still good

    Answer linked = signIn(*client_, tablet, {{"link_code", link}});
    ASSERT_EQ(linked.status, 200) << linked.raw;
    EXPECT_EQ(tablet.playerId, phone.playerId);
    EXPECT_EQ(sendAs(*client_, phone, "GET", "/v1/me").body["devices"], 2);
    EXPECT_EQ(signIn(*client_, stranger, {{"link_code", link}}).code(), "code_invalid");  // used up
    // The link code is already spent here, yet the answer is about the key: a key that belongs to
    // a player is refused before the code counts.
    EXPECT_EQ(signIn(*client_, phone, {{"link_code", link}}).code(), "key_in_use");

    const std::string recovery = phone.recoveryCode;
    Answer back = signIn(*client_, reinstalled, {{"recovery_code", recovery}});
    ASSERT_EQ(back.status, 200) << back.raw;
    EXPECT_EQ(reinstalled.playerId, phone.playerId);
    // Using a recovery code replaces it, so the answer must carry the next one. Without it the
    // player could not be brought back a second time.
    const std::string fresh = back.body.value("recovery_code", "");
    EXPECT_FALSE(fresh.empty());
    EXPECT_NE(fresh, recovery);
    Device again;
    // The refused attempt must not bind the device's key to anything, since the same device signs
    // in with the fresh code on the next line.
    EXPECT_EQ(signIn(*client_, again, {{"recovery_code", recovery}}).code(), "code_invalid");
    EXPECT_EQ(signIn(*client_, again, {{"recovery_code", fresh}}).status, 200);
}

TEST_P(Api, PostsOnlyRaiseTheBestAndTheBoardsRankByIt) {
    Device a, b, c;
    for (Device* d : {&a, &b, &c}) ASSERT_EQ(signIn(*client_, *d).status, 201);
    ASSERT_EQ(sendAs(*client_, a, "PUT", "/v1/me/name", R"({"display_name":"Ana"})").status, 200);

    // The score travels as a string in both directions, so that no JSON reader rounds it to a
    // double.
    Answer p1 = postScore(*client_, a, kBoard, "1000", "a-post-0001");
    ASSERT_EQ(p1.status, 200) << p1.raw;
    EXPECT_EQ(p1.body["accepted"], "1000");
    EXPECT_EQ(p1.body["clamped"], false);
    EXPECT_EQ(p1.body["rank"]["all"], 1);
    // A lower post is accepted as a request but leaves the best alone: after 1000 and then 500 the
    // best is still 1000, in the day's board as well.
    Answer lower = postScore(*client_, a, kBoard, "500", "a-post-0002");
    EXPECT_EQ(lower.body["best"]["all"], "1000");
    EXPECT_EQ(lower.body["best"]["day"], "1000");
    EXPECT_EQ(postScore(*client_, b, kBoard, "2000", "b-post-0001").body["rank"]["week"], 1);
    EXPECT_EQ(postScore(*client_, c, kBoard, "1000", "c-post-0001").body["rank"]["all"], 2);  // shares a's rank

    for (const char* period : {"all", "week", "day"}) {
        Answer top = send(*client_, "GET", "/v1/leaderboards/" + kBoard + "?period=" + period);
        ASSERT_EQ(top.status, 200) << top.raw;
        EXPECT_EQ(top.body["players"], 3);
        const auto& e = top.body["entries"];
        ASSERT_EQ(e.size(), 3u);
        EXPECT_EQ(e[0]["player_id"], b.playerId);
        EXPECT_EQ(e[0]["score"], "2000");
        // A rank is one more than the number of strictly higher scores. With 2000, 1000 and 1000
        // the ranks are 1, 2 and 2.
        EXPECT_EQ(e[1]["rank"], 2);
        EXPECT_EQ(e[2]["rank"], 2);
        // The two tied players may come in either order, so they are compared as a set.
        std::set<std::string> second{e[1]["player_id"], e[2]["player_id"]};
        EXPECT_EQ(second, (std::set<std::string>{a.playerId, c.playerId}));
    }
    // Skips the leader and takes one entry. Its rank must still be 2, counted over the whole board
    // and not from the top of the page.
    Answer page = send(*client_, "GET", "/v1/leaderboards/" + kBoard + "?limit=1&offset=1");
    ASSERT_EQ(page.body["entries"].size(), 1u);
    EXPECT_EQ(page.body["entries"][0]["rank"], 2);

    Answer mine = sendAs(*client_, a, "GET", "/v1/leaderboards/" + kBoard + "/me?period=day");
    ASSERT_EQ(mine.status, 200) << mine.raw;
    EXPECT_EQ(mine.body["display_name"], "Ana");
    EXPECT_EQ(mine.body["score"], "1000");
    EXPECT_EQ(mine.body["own"], true);
    Answer around = sendAs(*client_, b, "GET", "/v1/leaderboards/" + kBoard + "/around-me?count=1");
    ASSERT_EQ(around.status, 200) << around.raw;
    EXPECT_EQ(around.body["me"]["player_id"], b.playerId);
    EXPECT_EQ(around.body["entries"].size(), 2u);  // nobody above b, one below

    Device newcomer;
    // Signed in but without a post: the player exists and is still on no board.
    signIn(*client_, newcomer);
    EXPECT_EQ(sendAs(*client_, newcomer, "GET", "/v1/leaderboards/" + kBoard + "/me").code(), "not_ranked");
}

TEST_P(Api, RanksCountEveryHigherScoreAcrossScoreRanges) {
    // Scores on both sides of the places where a store's counting may change its step.
    const std::vector<std::int64_t> scores{0,     1,     15,    16,     17,     31,     32,      33,      1023,    1024,
                                           1024,  1025,  65535, 65536,  65537,  131072, 131073,  131074,  15999999,
                                           16000000};
    // A board keeps one best for each player, so every score needs a player of its own.
    std::vector<Device> players(scores.size());
    for (std::size_t i = 0; i < scores.size(); ++i) {
        ASSERT_EQ(signIn(*client_, players[i]).status, 201);
        // The index makes each idempotency key different. One shared key would turn the later
        // posts into replays or mismatches.
        ASSERT_EQ(postScore(*client_, players[i], kBoard, std::to_string(scores[i]), "range-key-" + std::to_string(i)).status, 200);
    }
    for (std::size_t i = 0; i < scores.size(); ++i) {
        // The expected rank is counted straight from the list. Both players with 1024 have nine
        // higher scores, from 1025 to 16000000, and so share rank 10.
        const auto higher = std::count_if(scores.begin(), scores.end(), [&](std::int64_t s) { return s > scores[i]; });
        Answer mine = sendAs(*client_, players[i], "GET", "/v1/leaderboards/" + kBoard + "/me");
        EXPECT_EQ(mine.body["rank"], higher + 1) << scores[i];
    }
    // 100 is the largest page the server allows, enough to bring all twenty entries at once.
    Answer top = send(*client_, "GET", "/v1/leaderboards/" + kBoard + "?limit=100");
    EXPECT_EQ(top.body["players"], static_cast<int>(scores.size()));
    EXPECT_EQ(top.body["entries"].back()["score"], "0");
    // The score 0 occurs once and has the nineteen others above it, so its rank equals the number
    // of players.
    EXPECT_EQ(top.body["entries"].back()["rank"], static_cast<int>(scores.size()));
}

TEST_P(Api, RanksStayRightWhenBestsRiseWithinAndAcrossScoreRanges) {
    // The raises need the bound out of the way (see the exact scores below).
    start({"--max-presses-per-second", "1e18"});
    // (first best, raised best): within one narrow range of scores, across a
    // narrow one, a middle one, a wide one; and one best that stays.
    const std::vector<std::pair<std::int64_t, std::int64_t>> rises{
        {131072, 131073}, {1024, 1025}, {16000000, 16000300}, {5000000, 5100000}, {100, 5000001}, {5050000, 5050000}};
    std::vector<Device> players(rises.size());
    for (std::size_t i = 0; i < rises.size(); ++i) ASSERT_EQ(signIn(*client_, players[i]).status, 201);
    // The bound grows with the time since the player was made. A little more than a second at this
    // press rate lifts it above every score in the table.
    std::this_thread::sleep_for(1100ms);
    for (std::size_t i = 0; i < rises.size(); ++i)
        ASSERT_EQ(postScore(*client_, players[i], kBoard, std::to_string(rises[i].first), "rise-a-" + std::to_string(i)).status, 200);
    // All first bests are on the board before one is raised. Each raise must then take the old
    // best out of the counts and put the new one in, for all three periods.
    for (std::size_t i = 0; i < rises.size(); ++i) {
        Answer raised = postScore(*client_, players[i], kBoard, std::to_string(rises[i].second), "rise-b-" + std::to_string(i));
        ASSERT_EQ(raised.status, 200) << raised.raw;
        EXPECT_EQ(raised.body["best"]["week"], std::to_string(rises[i].second));
    }
    for (std::size_t i = 0; i < rises.size(); ++i) {
        // Ranks are expected from the raised bests alone. 1025 is the lowest and has rank 6; if
        // the old 5000000 were still counted, it would slip to 7.
        const auto higher = std::count_if(rises.begin(), rises.end(), [&](const auto& r) { return r.second > rises[i].second; });
        for (const char* period : {"all", "week", "day"}) {
            Answer mine = sendAs(*client_, players[i], "GET", "/v1/leaderboards/" + kBoard + "/me?period=" + period);
            EXPECT_EQ(mine.body["rank"], higher + 1) << rises[i].second << " " << period;
        }
    }
    Answer top = send(*client_, "GET", "/v1/leaderboards/" + kBoard + "?limit=100");
    EXPECT_EQ(top.body["players"], static_cast<int>(rises.size()));
    ASSERT_EQ(top.body["entries"].size(), rises.size());
    // The six raised bests differ, so the ranks run from 1 to 6 without a gap or a tie.
    for (std::size_t i = 0; i < rises.size(); ++i) EXPECT_EQ(top.body["entries"][i]["rank"], static_cast<int>(i + 1));
}

TEST_P(Api, AFileWithTheEarlierOneLevelCountsIsRecountedWhenOpened) {
    // The test edits the database file directly, which has no counterpart in the Redis store.
    if (GetParam() != "sqlite") GTEST_SKIP() << "the SQLite file's own layout";
    // Ascending on purpose, as the expected ranks are worked out from the index. The last two lie
    // only one apart.
    const std::vector<std::string> scores{"100", "5000000", "5000001"};
    std::vector<Device> players(scores.size());
    for (std::size_t i = 0; i < scores.size(); ++i) {
        ASSERT_EQ(signIn(*client_, players[i]).status, 201);
        ASSERT_EQ(postScore(*client_, players[i], kBoard, scores[i], "recount-key-" + std::to_string(i)).status, 200);
    }
    // The server and its client go before the file is opened here, so the tables do not change
    // under a running server.
    client_.reset();
    services_.reset();
    {
        platform::sqlite::Database db;
        // open and execute return something that is true on failure, hence ASSERT_FALSE.
        ASSERT_FALSE(db.open(folder_ / "services.sqlite"));
        // Brings the file into the earlier layout: the old table exists and the present counts are
        // gone, while the scores themselves stay. The next start must rebuild the counts from
        // those scores.
        ASSERT_FALSE(db.execute("CREATE TABLE board_buckets(board TEXT, period TEXT, bucket INTEGER, n INTEGER NOT NULL, "
                                "PRIMARY KEY(board, period, bucket)) WITHOUT ROWID; DELETE FROM board_counts"));
    }
    start();
    for (std::size_t i = 0; i < scores.size(); ++i) {
        Answer mine = sendAs(*client_, players[i], "GET", "/v1/leaderboards/" + kBoard + "/me?period=week");
        // With ascending scores the rank is the size less the index: 100 at index 0 has rank 3,
        // and 5000001 at index 2 has rank 1.
        EXPECT_EQ(mine.body["rank"], static_cast<int>(scores.size() - i)) << scores[i];
    }
    EXPECT_EQ(send(*client_, "GET", "/v1/leaderboards/" + kBoard).body["players"], 3);
}

TEST_P(Api, ScoresKeepEvery64BitDigitAndTheTopOfTheRangeSharesARank) {
    // Exact scores need the bound out of the way: an absurd press rate lets
    // them through once a second has passed since the players were made.
    start({"--max-presses-per-second", "1e18"});
    Device a, b, c, e;
    for (Device* d : {&a, &b, &c, &e}) ASSERT_EQ(signIn(*client_, *d).status, 201);
    std::this_thread::sleep_for(1100ms);
    postScore(*client_, a, kBoard, "9007199254740993", "exact-0001");  // 2^53 + 1: not a double
    // A double would round the post above to this same value. The two would then tie at rank 1, so
    // the rank 2 expected below shows that whole integers are compared.
    postScore(*client_, b, kBoard, "9007199254740992", "exact-0002");
    Answer top = send(*client_, "GET", "/v1/leaderboards/" + kBoard);
    ASSERT_EQ(top.body["entries"].size(), 2u) << top.raw;
    EXPECT_EQ(top.body["entries"][0]["score"], "9007199254740993");
    EXPECT_EQ(top.body["entries"][1]["rank"], 2);

    // The largest signed 64-bit value must come back digit for digit.
    EXPECT_EQ(postScore(*client_, c, kBoard, "9223372036854775807", "exact-0003").body["accepted"], "9223372036854775807");
    // This score is lower than c's, yet it gets rank 1 as well: near the top of the range the
    // ranks no longer tell scores apart, though the scores stay exact.
    EXPECT_EQ(postScore(*client_, e, kBoard, "9218868437227405312", "exact-0004").body["rank"]["all"], 1);
    Answer ceiling = send(*client_, "GET", "/v1/leaderboards/" + kBoard);
    ASSERT_EQ(ceiling.body["entries"].size(), 4u);
    EXPECT_EQ(ceiling.body["entries"][1]["rank"], 1);
}

TEST_P(Api, ARetriedPostIsCountedOnceAndAKeyCannotBeReusedForAnotherPost) {
    Device d;
    signIn(*client_, d);
    Answer first = postScore(*client_, d, kBoard, "700", "retry-key-01");
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.body["posts"], 1);
    // Same key and same score, as a client sends it when the first answer was lost. It gets the
    // stored answer byte for byte, with a header that marks it as a replay.
    Answer replay = postScore(*client_, d, kBoard, "700", "retry-key-01");
    EXPECT_EQ(replay.status, 200);
    EXPECT_EQ(replay.raw, first.raw);
    EXPECT_EQ(replay.header("Idempotency-Replayed"), "true");
    // The same key with another score is an error, not a replay; answering with the stored result
    // would hide that 800 was not posted.
    EXPECT_EQ(postScore(*client_, d, kBoard, "800", "retry-key-01").code(), "idempotency_mismatch");
    // Only 700 and this post count. A 3 here would mean that the replay or the mismatch had been
    // counted too.
    EXPECT_EQ(postScore(*client_, d, kBoard, "800", "retry-key-02").body["posts"], 2);
}

TEST_P(Api, AScoreThatGrowsFasterThanTheGameCanEarnIsRankedAtTheBoundAndFlagged) {
    // Must be the same rules the server runs with by default, or the limits checked below do not
    // fit its answers.
    const auto rules = pfs::ScoreBoundRules::fromGame(20);
    // Taken before the sign-ins, so the measured time is no shorter than the age the server sees
    // for the cheat.
    const auto started = std::chrono::system_clock::now();
    Device honest, cheat;
    signIn(*client_, honest);
    signIn(*client_, cheat);
    // A score that a brand-new player may already have: it passes unchanged and sets no flag.
    Answer fine = postScore(*client_, honest, kBoard, "16000000", "bound-key-01");
    EXPECT_EQ(fine.body["clamped"], false);
    EXPECT_EQ(fine.body["flagged"], false);

    Answer tooFast = postScore(*client_, cheat, kBoard, "1000000000000000", "bound-key-02");
    ASSERT_EQ(tooFast.status, 200) << tooFast.raw;
    EXPECT_EQ(tooFast.body["clamped"], true);
    EXPECT_EQ(tooFast.body["flagged"], true);
    // Measured after the answer has arrived and cut to whole seconds, which is why the upper limit
    // below adds two: 1.9 seconds count as 1, and the limit is taken for 3.
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now() - started).count();
    const std::int64_t accepted = std::stoll(tooFast.body["accepted"].get<std::string>());
    // The accepted score depends on when the server looked at its clock, so it is held between the
    // bound for no time at all and the one for slightly more than the time passed.
    EXPECT_GE(accepted, pfs::scoreBound(rules, 0, 0));
    EXPECT_LE(accepted, pfs::scoreBound(rules, 0, elapsed + 2));
    // The board ranks the reduced score, not the posted one.
    EXPECT_EQ(tooFast.body["best"]["all"], tooFast.body["accepted"]);
    EXPECT_EQ(sendAs(*client_, cheat, "GET", "/v1/me").body["flagged"], true);
    Answer top = send(*client_, "GET", "/v1/leaderboards/" + kBoard);
    // The reduced score still beats 16000000, so the cheat stands first, with the flag visible to
    // everyone who reads the board.
    EXPECT_EQ(top.body["entries"][0]["flagged"], true);
    EXPECT_EQ(top.body["entries"][1]["flagged"], false);
}

TEST_P(Api, AchievementsUnlockOnceWithTheServersTime) {
    Device d;
    signIn(*client_, d);
    // In whole seconds like unlocked_at, so an unlock within the same second still passes the
    // comparison.
    const auto before = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    Answer first = sendAs(*client_, d, "PUT", "/v1/me/achievements/ACH_CASH_500_00001");
    ASSERT_EQ(first.status, 201) << first.raw;
    EXPECT_GE(first.body["unlocked_at"].get<std::int64_t>(), before);
    // Unlocking again is no error, but it answers 200 instead of 201 and keeps the first time.
    Answer again = sendAs(*client_, d, "PUT", "/v1/me/achievements/ACH_CASH_500_00001");
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body["unlocked_at"], first.body["unlocked_at"]);
    sendAs(*client_, d, "PUT", "/v1/me/achievements/ACH_CODE_MURMEL_01");
    Answer list = send(*client_, "GET", "/v1/players/" + d.playerId + "/achievements");
    ASSERT_EQ(list.status, 200) << list.raw;
    ASSERT_EQ(list.body["achievements"].size(), 2u);
    EXPECT_EQ(list.body["achievements"][0]["id"], "ACH_CASH_500_00001");
    // A player's own list and the public one must be the same text.
    EXPECT_EQ(sendAs(*client_, d, "GET", "/v1/me/achievements").raw, list.raw);
    EXPECT_EQ(send(*client_, "GET", "/v1/players/999999/achievements").code(), "not_found");
}

TEST_P(Api, TheCloudSaveIsVersionedAndAStaleWriteFromAnotherDeviceIsRefused) {
    Device phone, tablet;
    signIn(*client_, phone);
    const std::string link = sendAs(*client_, phone, "POST", "/v1/me/link-code").body["link_code"];
    signIn(*client_, tablet, {{"link_code", link}});
    EXPECT_EQ(sendAs(*client_, phone, "GET", "/v1/me/save").code(), "no_save");
    // A write that names no version is refused, so a client cannot overwrite a save it has not
    // looked at.
    EXPECT_EQ(sendAs(*client_, phone, "PUT", "/v1/me/save", bundleText(1)).code(), "precondition_required");

    // "If-None-Match: *" lets the write through only while there is no save at all.
    Answer first = sendAs(*client_, phone, "PUT", "/v1/me/save", bundleText(1), {{"If-None-Match", "*"}});
    ASSERT_EQ(first.status, 201) << first.raw;
    EXPECT_EQ(first.body["version"], 1);
    Answer read = sendAs(*client_, tablet, "GET", "/v1/me/save");
    EXPECT_EQ(read.raw, bundleText(1));
    // The ETag is the version number in quotes. If-Match takes it quoted, as here, or bare, as in
    // the writes further down.
    EXPECT_EQ(read.header("ETag"), "\"1\"");

    ASSERT_EQ(sendAs(*client_, phone, "PUT", "/v1/me/save", bundleText(2), {{"If-Match", "\"1\""}}).status, 200);
    // The tablet still holds version 1: its write is refused and names the newest.
    Answer stale = sendAs(*client_, tablet, "PUT", "/v1/me/save", bundleText(3), {{"If-Match", "\"1\""}});
    EXPECT_EQ(stale.status, 412);
    EXPECT_EQ(stale.body["error"]["current_version"], 2);
    // It keeps its own (more progress) over version 2, which stays restorable.
    ASSERT_EQ(sendAs(*client_, tablet, "PUT", "/v1/me/save", bundleText(3), {{"If-Match", "2"}}).body["version"], 3);
    EXPECT_EQ(sendAs(*client_, phone, "GET", "/v1/me/saves/2").raw, bundleText(2));
    // A retried write whose answer was lost is the same write.
    EXPECT_EQ(sendAs(*client_, tablet, "PUT", "/v1/me/save", bundleText(3), {{"If-Match", "2"}}).body["version"], 3);

    // Each write names the version before it, as a device that is up to date would, and makes
    // versions 4 to 13.
    for (int i = 4; i <= 13; ++i)
        ASSERT_EQ(sendAs(*client_, phone, "PUT", "/v1/me/save", bundleText(i), {{"If-Match", std::to_string(i - 1)}}).status, 200);
    Answer versions = sendAs(*client_, phone, "GET", "/v1/me/saves");
    // Thirteen versions were written and ten are kept, newest first: 13 down to 4. Version 3 is
    // the newest one dropped.
    ASSERT_EQ(versions.body["versions"].size(), 10u);
    EXPECT_EQ(versions.body["versions"][0]["version"], 13);
    EXPECT_EQ(versions.body["versions"][9]["version"], 4);
    EXPECT_EQ(sendAs(*client_, phone, "GET", "/v1/me/saves/3").code(), "not_found");
}

TEST_P(Api, HealthNamesTheStoreAndBrowsersOfTheGivenOriginsMayCall) {
    start({"--cors-origin", "https://play.example"});
    Answer health = send(*client_, "GET", "/v1/health", "", {{"Origin", "https://play.example"}});
    // Shows that the parameter reached the server: each run must really be on its own store.
    EXPECT_EQ(health.body["store"], GetParam());
    EXPECT_EQ(health.header("Access-Control-Allow-Origin"), "https://play.example");
    // A browser asks this way before it sends a save from another origin. If-Match must be among
    // the allowed headers, or the browser would not send the versioned write.
    Answer preflight = send(*client_, "OPTIONS", "/v1/me/save", "", {{"Origin", "https://play.example"}});
    EXPECT_EQ(preflight.status, 204);
    EXPECT_NE(preflight.header("Access-Control-Allow-Headers").find("If-Match"), std::string::npos);
    // For an origin not given at the start the header is absent, and a browser then keeps the
    // answer from the page.
    EXPECT_EQ(send(*client_, "GET", "/v1/health", "", {{"Origin", "https://evil.example"}})
                  .header("Access-Control-Allow-Origin"), "");
}

// Without this line the tests above would have no parameter and would not run. storeName turns the
// parameter into the readable part of the test's name.
INSTANTIATE_TEST_SUITE_P(BothStores, Api, ::testing::Values("sqlite", "redis"), storeName);

}  // namespace
}  // namespace server_test
