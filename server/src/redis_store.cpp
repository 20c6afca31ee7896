#include "redis_store.h"

#include <openssl/evp.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <map>
#include <sstream>

namespace pfs {
namespace {

constexpr std::int64_t kIdempotencySeconds = 24 * 3600;
// Past periods stay a day after they end, then Redis expires their boards.
constexpr std::int64_t kPeriodRetentionSeconds = 24 * 3600;
// An expired token stays a week longer, so that it is reported as expired.
constexpr std::int64_t kExpiredTokenSeconds = 7 * 24 * 3600;
constexpr int kWatchAttempts = 8;

std::string n(std::int64_t v) { return std::to_string(v); }
std::string profileKey(std::int64_t player) { return "{p:" + n(player) + "}"; }
std::string keysKey(std::int64_t player) { return profileKey(player) + ":keys"; }
std::string tokenKey(std::int64_t player, const std::string& hash) { return profileKey(player) + ":tok:" + hash; }
std::string stateKey(std::int64_t player, const std::string& board) { return profileKey(player) + ":lb:" + board; }
std::string idemKey(std::int64_t player, const std::string& key) { return profileKey(player) + ":idem:" + key; }
std::string achievementsKey(std::int64_t player) { return profileKey(player) + ":ach"; }
std::string saveMetaKey(std::int64_t player) { return profileKey(player) + ":save"; }
std::string saveKey(std::int64_t player, std::int64_t version) { return profileKey(player) + ":save:" + n(version); }
std::string boardKey(const std::string& board, const PeriodSpan& span) { return "pfs:lb:" + board + ":" + span.id; }

// Field names of a period in the player's board state.
std::string bestField(Period p) { return std::string(periodName(p)); }
std::string atField(Period p) { return std::string(periodName(p)) + "_at"; }
std::string idField(Period p) { return std::string(periodName(p)) + "_id"; }

std::int64_t decodeSortedSetScore(const std::string& text) {
    const double d = std::strtod(text.c_str(), nullptr);
    return static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(d));
}

std::string strictlyAbove(std::int64_t score) { return "(" + RedisStore::sortedSetScore(score); }

std::optional<std::int64_t> optionalInteger(const RedisReply& r) {
    if (r.isNil()) return std::nullopt;
    return r.integer();
}

}  // namespace

namespace {

// One post's writes in one step (one round trip, one AOF sync): raise the
// three boards, count the ranks, store the player's board state and the
// idempotency record. It refuses (returns nil) when the state is not the one
// the post was worked out from: another post of the player came in since it
// was read, the key was used meanwhile, and for a post worked out from a
// remembered state also when the player's flag differs or the token (KEYS[7])
// is gone or expired.
// The ranks are counted before the raise (a player's own row never lies above
// its new best), so that the record's SET NX doubles as the check that the key
// is unused, before anything is written. A period's board gets its EXPIREAT
// when a post adds a player to it, not on every post.
// KEYS: state, idempotency record, profile, board all, week, day[, token].
// ARGV: posts read before ("" for none), score for ZADD, member, for each board
// the "(score" to count above and EXPIREAT (0: none; "-": the post does not
// raise the player's best there, so that board is left alone), the record's text without
// its ranks, its lifetime, "1" when clamped, the time now and the flag expected
// ("" for no check), then the state's field/value pairs.
constexpr const char* kPostScript = R"lua(
if (redis.call('HGET', KEYS[1], 'posts') or '') ~= ARGV[1] then return false end
if ARGV[14] ~= '' then
  if (redis.call('HGET', KEYS[3], 'flagged') or '0') ~= ARGV[14] then return false end
  local expires = redis.call('GET', KEYS[7])
  if not expires or tonumber(expires) <= tonumber(ARGV[13]) then return false end
end
local ranks = {}
for i = 0, 2 do ranks[i + 1] = redis.call('ZCOUNT', KEYS[4 + i], ARGV[4 + i * 2], '+inf') + 1 end
if not redis.call('SET', KEYS[2], ARGV[10] .. ' ' .. ranks[1] .. ' ' .. ranks[2] .. ' ' .. ranks[3],
                  'NX', 'EX', ARGV[11]) then return false end
for i = 0, 2 do
  local expires = ARGV[5 + i * 2]
  if expires ~= '-' and redis.call('ZADD', KEYS[4 + i], 'GT', ARGV[2], ARGV[3]) == 1 and expires ~= '0' then
    redis.call('EXPIREAT', KEYS[4 + i], expires)
  end
end
redis.call('HSET', KEYS[1], unpack(ARGV, 15))
if ARGV[12] == '1' then redis.call('HSET', KEYS[3], 'flagged', '1') end
return ranks
)lua";

// The idempotency record: the request's hash, then the result's numbers, so
// that a replay renders the very same answer.
std::string recordText(const std::string& requestHash, const PostResult& r) {
    std::string text = requestHash + "\n" + std::to_string(r.accepted) + " " + (r.clamped ? "1" : "0") + " " +
                       (r.flagged ? "1" : "0") + " " + std::to_string(r.posts);
    for (std::int64_t best : r.best) text += " " + std::to_string(best);
    return text;
}

std::optional<PostResult> parseRecord(const std::string& numbers) {
    std::istringstream in(numbers);
    PostResult r;
    int clamped = 0, flagged = 0;
    in >> r.accepted >> clamped >> flagged >> r.posts;
    for (auto& best : r.best) in >> best;
    for (auto& rank : r.rank) in >> rank;
    if (!in) return std::nullopt;
    r.clamped = clamped != 0;
    r.flagged = flagged != 0;
    return r;
}

// EVALSHA names the script by the SHA-1 of its text.
std::string scriptSha(const char* script) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(script, std::strlen(script), digest, &size, EVP_sha1(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

}  // namespace

std::string RedisStore::sortedSetScore(std::int64_t score) {
    const double d = std::bit_cast<double>(static_cast<std::uint64_t>(rankKey(std::max<std::int64_t>(score, 0))));
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", d);
    return text;
}

RedisStore::RedisStore(RedisLink::Options options) : link_(std::move(options)), scriptSha_(scriptSha(kPostScript)) {}
RedisStore::~RedisStore() = default;

void RedisStore::ping() {
    auto lease = link_.lease();
    if (lease.run({"PING"}).text() != "PONG") throw StoreUnavailable("redis: PING not answered");
}

void RedisStore::putChallenge(const std::string& challenge, const std::string& keyHex, std::int64_t expiresAt) {
    auto lease = link_.lease();
    lease.run({"SET", "pfs:ch:" + challenge, keyHex, "EXAT", n(expiresAt)});
    lease.confirmWrite();
}

std::optional<std::string> RedisStore::takeChallenge(const std::string& challenge, std::int64_t now) {
    auto lease = link_.lease();
    RedisReply r = lease.run({"GETDEL", "pfs:ch:" + challenge});
    lease.confirmWrite();
    (void)now;  // Redis expires challenges itself
    if (r.isNil()) return std::nullopt;
    return r.text();
}

std::optional<std::int64_t> RedisStore::playerForKey(const std::string& keyHex) {
    auto lease = link_.lease();
    return optionalInteger(lease.run({"GET", "pfs:key:" + keyHex}));
}

Store::Created RedisStore::createPlayer(const std::string& keyHex, const std::string& name,
                                        const std::string& recoveryHash, std::int64_t now) {
    auto lease = link_.lease();
    const std::int64_t id = lease.run({"INCR", "pfs:players:next"}).integer();
    // The profile first: a key never names a player that is not there.
    lease.pipeline({{"HSET", profileKey(id), "name", name, "created", n(now), "flagged", "0", "rec", recoveryHash},
                    {"SADD", keysKey(id), keyHex}});
    RedisReply claimed = lease.run({"SET", "pfs:key:" + keyHex, n(id), "NX"});
    if (claimed.isNil()) {
        // One round trip: WAIT confirms the writes of the connection it goes on.
        auto replies = lease.pipeline({{"DEL", profileKey(id), keysKey(id)}, {"GET", "pfs:key:" + keyHex}});
        const auto existing = optionalInteger(replies[1]);
        lease.confirmWrite();
        if (!existing) throw StoreUnavailable("redis: key claimed and gone");
        return {*existing, false};
    }
    lease.run({"SET", "pfs:rec:" + recoveryHash, n(id)});
    lease.confirmWrite();
    return {id, true};
}

bool RedisStore::addKey(std::int64_t player, const std::string& keyHex, std::int64_t now) {
    (void)now;
    auto lease = link_.lease();
    if (lease.run({"SET", "pfs:key:" + keyHex, n(player), "NX"}).isNil()) return false;
    lease.run({"SADD", keysKey(player), keyHex});
    lease.confirmWrite();
    return true;
}

void RedisStore::putLinkCode(std::int64_t player, const std::string& codeHash, std::int64_t expiresAt) {
    auto lease = link_.lease();
    RedisReply old = lease.run({"HGET", profileKey(player), "link"});
    std::vector<Command> commands;
    if (!old.isNil()) commands.push_back({"DEL", "pfs:link:" + old.text()});
    commands.push_back({"SET", "pfs:link:" + codeHash, n(player), "EXAT", n(expiresAt)});
    commands.push_back({"HSET", profileKey(player), "link", codeHash});
    lease.pipeline(commands);
    lease.confirmWrite();
}

std::optional<std::int64_t> RedisStore::takeLinkCode(const std::string& codeHash, std::int64_t now) {
    (void)now;
    auto lease = link_.lease();
    auto player = optionalInteger(lease.run({"GETDEL", "pfs:link:" + codeHash}));
    lease.confirmWrite();
    return player;
}

void RedisStore::setRecoveryCode(std::int64_t player, const std::string& codeHash) {
    auto lease = link_.lease();
    RedisReply old = lease.run({"HGET", profileKey(player), "rec"});
    std::vector<Command> commands;
    if (!old.isNil() && !old.text().empty()) commands.push_back({"DEL", "pfs:rec:" + old.text()});
    commands.push_back({"SET", "pfs:rec:" + codeHash, n(player)});
    commands.push_back({"HSET", profileKey(player), "rec", codeHash});
    lease.pipeline(commands);
    lease.confirmWrite();
}

std::optional<std::int64_t> RedisStore::takeRecoveryCode(const std::string& codeHash) {
    auto lease = link_.lease();
    auto player = optionalInteger(lease.run({"GETDEL", "pfs:rec:" + codeHash}));
    if (player) lease.run({"HSET", profileKey(*player), "rec", ""});
    lease.confirmWrite();
    return player;
}

void RedisStore::putToken(std::int64_t player, const std::string& tokenHash, std::int64_t expiresAt) {
    auto lease = link_.lease();
    lease.run({"SET", tokenKey(player, tokenHash), n(expiresAt), "EXAT", n(expiresAt + kExpiredTokenSeconds)});
    lease.confirmWrite();
}

TokenState RedisStore::checkToken(std::int64_t player, const std::string& tokenHash, std::int64_t now) {
    auto lease = link_.lease();
    RedisReply r = lease.run({"GET", tokenKey(player, tokenHash)});
    if (r.isNil()) return TokenState::unknown;
    return r.integer() > now ? TokenState::valid : TokenState::expired;
}

void RedisStore::dropToken(std::int64_t player, const std::string& tokenHash) {
    auto lease = link_.lease();
    lease.run({"DEL", tokenKey(player, tokenHash)});
    lease.confirmWrite();
}

std::optional<Player> RedisStore::player(std::int64_t id) {
    auto lease = link_.lease();
    auto replies = lease.pipeline({{"HMGET", profileKey(id), "name", "created", "flagged"}, {"SCARD", keysKey(id)}});
    if (replies[0].nilAt(0)) return std::nullopt;
    return Player{id, replies[0].textAt(0), replies[0].integerAt(1), replies[0].integerAt(2) != 0,
                  static_cast<int>(replies[1].integer())};
}

void RedisStore::setName(std::int64_t id, const std::string& name) {
    auto lease = link_.lease();
    lease.run({"HSET", profileKey(id), "name", name});
    lease.confirmWrite();
}

namespace {

// The board state as the post's first round trip read it: the state hash's
// "last", "last_at", "posts" and each period's id and best, the profile's
// "created" and "flagged".
PostState stateOf(const RedisReply& s, const RedisReply& profile) {
    PostState state;
    const bool posted = !s.nilAt(0);
    state.last = posted ? s.integerAt(0) : 0;
    state.lastAt = posted ? s.integerAt(1) : profile.integerAt(0);
    state.posts = s.nilAt(2) ? 0 : s.integerAt(2);
    for (std::size_t i = 0; i < kPeriods.size(); ++i) {
        const std::size_t f = 3 + i * 3;
        state.periodId[i] = s.nilAt(f) ? "" : s.textAt(f);
        state.best[i] = s.nilAt(f) ? -1 : s.integerAt(f + 1);
    }
    state.flagged = profile.integerAt(1) != 0;
    return state;
}

}  // namespace

// The post's outcome and its script, worked out from a state; `state` becomes
// the state the script leaves behind. With `checked`, the script also makes
// sure that the flag and the token are still as the state has them.
RedisStore::PostPlan RedisStore::planPost(const PostRequest& post, PostState& state, bool checked) const {
    PostPlan plan;
    PostResult& r = plan.result;
    const std::int64_t bound = post.bound(state.last, state.lastAt);
    r.clamped = post.score > bound;
    r.accepted = r.clamped ? bound : post.score;
    r.flagged = r.clamped || state.flagged;
    r.posts = state.posts + 1;

    Command& script = plan.script;
    script = {"EVALSHA", scriptSha_, checked ? "7" : "6", stateKey(post.player, post.board),
              idemKey(post.player, post.idempotencyKey), profileKey(post.player)};
    for (std::size_t i = 0; i < kPeriods.size(); ++i) script.push_back(boardKey(post.board, post.spans[i]));
    if (checked) script.push_back(tokenKey(post.player, post.tokenHash));
    script.insert(script.end(), {state.posts > 0 ? n(state.posts) : "", sortedSetScore(r.accepted),
                                 n(post.player)});
    Command fields{"last", n(r.accepted), "last_at", n(post.now), "posts", n(r.posts)};
    for (std::size_t i = 0; i < kPeriods.size(); ++i) {
        const Period p = kPeriods[i];
        const PeriodSpan& span = post.spans[i];
        const std::int64_t previous = state.periodId[i] == span.id ? state.best[i] : -1;
        const bool raises = r.accepted > previous;
        if (raises) {
            r.best[i] = r.accepted;
            fields.insert(fields.end(), {idField(p), span.id, bestField(p), n(r.accepted), atField(p), n(post.now)});
            state.periodId[i] = span.id;
            state.best[i] = r.accepted;
        } else {
            r.best[i] = previous;
        }
        script.push_back(strictlyAbove(r.best[i]));
        // The state's best is the board's score (the script writes both), so a
        // post below it would leave the board as it is: no ZADD for it.
        script.push_back(!raises ? "-" : span.ends > 0 ? n(span.ends + kPeriodRetentionSeconds) : "0");
    }
    script.insert(script.end(), {recordText(post.requestHash, r), n(kIdempotencySeconds), r.clamped ? "1" : "0",
                                 checked ? n(post.now) : "", checked ? (state.flagged ? "1" : "0") : ""});
    script.insert(script.end(), fields.begin(), fields.end());
    state.last = r.accepted;
    state.lastAt = post.now;
    state.posts = r.posts;
    state.flagged = r.flagged;
    return plan;
}

// Runs a post's script: its ranks, or nil when the state was not the one expected.
RedisReply RedisStore::runPost(RedisLink::Lease& lease, Command& script) {
    RedisReply ranks = lease.run(script);
    if (ranks.isError() && ranks.text().rfind("NOSCRIPT", 0) == 0) {
        script[0] = "EVAL";
        script[1] = kPostScript;
        ranks = lease.run(script);
    }
    if (ranks.isError()) throw StoreUnavailable("redis: " + ranks.text());
    return ranks;
}

PostOutcome RedisStore::postScore(const PostRequest& post) {
    auto lease = link_.lease();
    bool admitted = false;
    // One round trip when this process saw the player's state and token last:
    // the script stores only if both are still so.
    if (!post.tokenHash.empty()) {
        std::optional<PostState> remembered = postStates_.get(post.player, post.board);
        if (remembered && remembered->tokenHash == post.tokenHash && remembered->tokenExpires > post.now) {
            if (post.admit) post.admit();
            admitted = true;
            PostState after = *remembered;
            PostPlan plan = planPost(post, after, true);
            postStates_.forget(post.player, post.board);  // until the write is confirmed
            RedisReply ranks = runPost(lease, plan.script);
            if (!ranks.isNil()) return finishPost(lease, post, plan, ranks, after);
        }
    }
    const std::string state = stateKey(post.player, post.board);
    const std::string idem = idemKey(post.player, post.idempotencyKey);
    for (int attempt = 0; attempt < kWatchAttempts; ++attempt) {
        Command read{"HMGET", state, "last", "last_at", "posts"};
        for (Period p : kPeriods) {
            read.push_back(idField(p));
            read.push_back(bestField(p));
            read.push_back(atField(p));
        }
        std::vector<Command> reads{{"GET", idem}, read, {"HMGET", profileKey(post.player), "created", "flagged"}};
        const bool checkToken = !post.tokenHash.empty();
        if (checkToken) reads.push_back({"GET", tokenKey(post.player, post.tokenHash)});
        auto first = lease.pipeline(reads);
        PostOutcome outcome;
        std::int64_t tokenExpires = 0;
        if (checkToken) {
            const RedisReply& token = first[3];
            if (token.isNil() || token.integer() <= post.now) {
                outcome.kind = token.isNil() ? PostOutcome::Kind::tokenUnknown : PostOutcome::Kind::tokenExpired;
                return outcome;
            }
            tokenExpires = token.integer();
            if (post.admit && !admitted) post.admit();
            admitted = true;
        }
        if (!first[0].isNil()) {
            const std::string remembered = first[0].text();
            const auto cut = remembered.find('\n');
            const bool same = cut != std::string::npos && remembered.compare(0, cut, post.requestHash) == 0;
            const auto result = same ? parseRecord(remembered.substr(cut + 1)) : std::nullopt;
            outcome.kind = result ? PostOutcome::Kind::replayed : PostOutcome::Kind::mismatch;
            if (result) {
                lease.confirmExisting();
                outcome.answer = post.answer(*result);
            }
            return outcome;
        }
        PostState after = stateOf(first[1], first[2]);
        after.tokenHash = checkToken ? post.tokenHash : "";
        after.tokenExpires = tokenExpires;
        PostPlan plan = planPost(post, after, false);
        RedisReply ranks = runPost(lease, plan.script);
        if (ranks.isNil()) continue;  // another post of this player came between: read again
        return finishPost(lease, post, plan, ranks, after);
    }
    throw StoreUnavailable("redis: too many concurrent posts of one player");
}

PostOutcome RedisStore::finishPost(RedisLink::Lease& lease, const PostRequest& post, const PostPlan& plan,
                                   const RedisReply& ranks, const PostState& after) {
    PostOutcome outcome;
    outcome.result = plan.result;
    for (std::size_t i = 0; i < outcome.result.rank.size(); ++i) outcome.result.rank[i] = ranks.integerAt(i);
    lease.confirmWrite();
    if (!after.tokenHash.empty()) postStates_.put(post.player, post.board, after);
    outcome.answer = post.answer(outcome.result);
    return outcome;
}

std::vector<BoardRow> RedisStore::rowsOf(RedisLink::Lease& lease, const std::string& board, const PeriodSpan& span,
                                         const RedisReply& members) {
    std::vector<BoardRow> rows;
    std::vector<Command> reads;
    const Period p = span.period;
    for (std::size_t i = 0; i + 1 < members.size(); i += 2) {
        BoardRow r;
        r.player = std::stoll(members.textAt(i));
        r.score = decodeSortedSetScore(members.textAt(i + 1));
        rows.push_back(r);
        reads.push_back({"HMGET", profileKey(r.player), "name", "flagged"});
        reads.push_back({"HMGET", stateKey(r.player, board), idField(p), bestField(p), atField(p)});
    }
    // Ranks: one count per distinct score on the page.
    std::map<std::int64_t, std::size_t> countFor;
    for (const BoardRow& r : rows) {
        if (countFor.emplace(r.score, reads.size()).second)
            reads.push_back({"ZCOUNT", boardKey(board, span), strictlyAbove(r.score), "+inf"});
    }
    if (reads.empty()) return rows;
    auto replies = lease.pipeline(reads);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        BoardRow& r = rows[i];
        const RedisReply& profile = replies[i * 2];
        const RedisReply& state = replies[i * 2 + 1];
        r.name = profile.textAt(0);
        r.flagged = profile.integerAt(1) != 0;
        const std::int64_t sortedScore = r.score;
        r.rank = 1 + replies[countFor[sortedScore]].integer();
        if (state.textAt(0) == span.id) {
            r.score = state.integerAt(1);  // exact, also past the rank ceiling
            r.postedAt = state.integerAt(2);
        }
    }
    return rows;
}

BoardPage RedisStore::top(const std::string& board, const PeriodSpan& span, std::int64_t offset, std::int64_t limit) {
    auto lease = link_.lease();
    const std::string key = boardKey(board, span);
    auto replies = lease.pipeline({{"ZCARD", key}, {"ZREVRANGE", key, n(offset), n(offset + limit - 1), "WITHSCORES"}});
    BoardPage page;
    page.players = replies[0].integer();
    page.rows = rowsOf(lease, board, span, replies[1]);
    return page;
}

std::optional<BoardRow> RedisStore::row(const std::string& board, const PeriodSpan& span, std::int64_t player) {
    auto lease = link_.lease();
    RedisReply score = lease.run({"ZSCORE", boardKey(board, span), n(player)});
    if (score.isNil()) return std::nullopt;
    // rowsOf reads a WITHSCORES array; make one of this member.
    auto replies = lease.pipeline({{"ZREVRANGEBYSCORE", boardKey(board, span), score.text(), score.text(), "WITHSCORES"}});
    std::vector<BoardRow> rows = rowsOf(lease, board, span, replies[0]);
    for (BoardRow& r : rows)
        if (r.player == player) return r;
    return std::nullopt;
}

BoardPage RedisStore::around(const std::string& board, const PeriodSpan& span, std::int64_t player,
                             std::int64_t count) {
    auto lease = link_.lease();
    const std::string key = boardKey(board, span);
    auto first = lease.pipeline({{"ZREVRANK", key, n(player)}, {"ZCARD", key}});
    BoardPage page;
    if (first[0].isNil()) return page;
    const std::int64_t position = first[0].integer();
    const std::int64_t from = std::max<std::int64_t>(0, position - count);
    RedisReply members = lease.run({"ZREVRANGE", key, n(from), n(position + count), "WITHSCORES"});
    page.players = first[1].integer();
    page.rows = rowsOf(lease, board, span, members);
    return page;
}

Unlock RedisStore::unlock(std::int64_t player, const std::string& id, std::int64_t now) {
    auto lease = link_.lease();
    auto replies = lease.pipeline({{"HSETNX", achievementsKey(player), id, n(now)}, {"HGET", achievementsKey(player), id}});
    const bool unlocked = replies[0].integer() == 1;
    if (unlocked)
        lease.confirmWrite();
    else
        lease.confirmExisting();
    return {replies[1].integer(), unlocked};
}

std::vector<Achievement> RedisStore::achievements(std::int64_t player) {
    auto lease = link_.lease();
    RedisReply all = lease.run({"HGETALL", achievementsKey(player)});
    std::vector<Achievement> list;
    for (std::size_t i = 0; i + 1 < all.size(); i += 2) list.push_back({all.textAt(i), all.integerAt(i + 1)});
    std::sort(list.begin(), list.end(), [](const Achievement& a, const Achievement& b) {
        return a.unlockedAt != b.unlockedAt ? a.unlockedAt < b.unlockedAt : a.id < b.id;
    });
    return list;
}

SaveWrite RedisStore::putSave(std::int64_t player, std::int64_t expectedVersion, const std::string& body,
                              std::int64_t now) {
    auto lease = link_.exclusiveLease();  // WATCH holds across round trips
    const std::string meta = saveMetaKey(player);
    for (int attempt = 0; attempt < kWatchAttempts; ++attempt) {
        auto first = lease.pipeline({{"WATCH", meta}, {"HGET", meta, "v"}});
        const std::int64_t current = first[1].isNil() ? 0 : first[1].integer();
        SaveWrite w;
        if (current > 0) {
            RedisReply newest = lease.run({"HMGET", saveKey(player, current), "at", "body"});
            w.meta = {current, newest.integerAt(0), static_cast<std::int64_t>(newest.textAt(1).size())};
            if (newest.textAt(1) == body) {
                lease.run({"UNWATCH"});
                lease.confirmExisting();
                w.kind = SaveWrite::Kind::sameAsNewest;
                return w;
            }
        }
        if (current != expectedVersion) {
            lease.run({"UNWATCH"});
            w.kind = SaveWrite::Kind::conflict;
            return w;
        }
        const std::int64_t version = current + 1;
        std::vector<Command> commit{{"MULTI"},
                                    {"HSET", saveKey(player, version), "at", n(now), "body", body},
                                    {"HSET", meta, "v", n(version)}};
        if (version - kSavesKept >= 1) commit.push_back({"DEL", saveKey(player, version - kSavesKept)});
        commit.push_back({"EXEC"});
        auto done = lease.pipeline(commit);
        if (done.back().isNil()) continue;
        if (done.back().isError()) throw StoreUnavailable("redis: " + done.back().text());
        lease.confirmWrite();
        w.kind = SaveWrite::Kind::written;
        w.meta = {version, now, static_cast<std::int64_t>(body.size())};
        return w;
    }
    throw StoreUnavailable("redis: too many concurrent saves of one player");
}

std::optional<SaveVersion> RedisStore::save(std::int64_t player, std::int64_t version) {
    auto lease = link_.lease();
    if (version == 0) {
        RedisReply v = lease.run({"HGET", saveMetaKey(player), "v"});
        if (v.isNil()) return std::nullopt;
        version = v.integer();
    }
    RedisReply r = lease.run({"HMGET", saveKey(player, version), "at", "body"});
    if (r.nilAt(1)) return std::nullopt;
    SaveVersion found;
    found.body = r.textAt(1);
    found.meta = {version, r.integerAt(0), static_cast<std::int64_t>(found.body.size())};
    return found;
}

std::vector<SaveMeta> RedisStore::saveVersions(std::int64_t player) {
    auto lease = link_.lease();
    RedisReply v = lease.run({"HGET", saveMetaKey(player), "v"});
    std::vector<SaveMeta> list;
    if (v.isNil()) return list;
    const std::int64_t newest = v.integer();
    std::vector<Command> reads;
    std::vector<std::int64_t> versions;
    for (std::int64_t i = newest; i >= 1 && i > newest - kSavesKept; --i) {
        versions.push_back(i);
        reads.push_back({"HGET", saveKey(player, i), "at"});
        reads.push_back({"HSTRLEN", saveKey(player, i), "body"});
    }
    auto replies = lease.pipeline(reads);
    for (std::size_t i = 0; i < versions.size(); ++i)
        if (!replies[i * 2].isNil()) list.push_back({versions[i], replies[i * 2].integer(), replies[i * 2 + 1].integer()});
    return list;
}

}  // namespace pfs
