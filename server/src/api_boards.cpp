// Leaderboards: posts that only raise a best (with the plausibility bound and
// idempotency keys), the top page, the rows around the player, the player's row.
#include "api.h"
#include "api_util.h"
#include "decimal.h"
#include "identity.h"

namespace pfs {
namespace {

// ASCII ranges are tested by hand, so the result does not depend on the locale. "abcd-123" has 8
// characters and passes; "abc-123" has 7 and is refused.
bool wellFormedIdempotencyKey(const std::string& key) {
    if (key.size() < 8 || key.size() > 64) return false;
    for (char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

// values[i] belongs to kPeriods[i], so both must keep the same order. Scores go out as text, which
// keeps every digit in readers that hold numbers as doubles, exact only up to 2^53; ranks stay
// numbers.
nlohmann::json byPeriod(const std::array<std::int64_t, 3>& values, bool asScore) {
    nlohmann::json j = nlohmann::json::object();
    for (std::size_t i = 0; i < kPeriods.size(); ++i) {
        const std::string name(periodName(kPeriods[i]));
        if (asScore) j[name] = scoreText(values[i]);
        else j[name] = values[i];
    }
    return j;
}

// own is the reader's player id, handed on to each row; the top page has no signed-in player and
// passes 0.
nlohmann::json pageJson(const std::string& board, const PeriodSpan& span, const BoardPage& page, std::int64_t own) {
    nlohmann::json entries = nlohmann::json::array();
    for (const BoardRow& row : page.rows) entries.push_back(rowJson(row, own));
    return {{"board", board},
            {"period", std::string(periodName(span.period))},
            {"period_id", span.id},
            {"players", page.players},
            {"entries", entries}};
}

}  // namespace

// Uses bearer, not signedIn, so no separate token query is made for a well-formed post. The post
// carries the token hash, the limit check, the score bound and the answer builder into a single
// store call, whose outcome is then turned into a reply or a refusal.
Reply Api::postScore(const Request& r, const std::string& board) {
    const Signed s = bearer(r);
    PostRequest post;
    try {
        const std::string idempotencyKey = r.header("idempotency-key");
        if (!wellFormedIdempotencyKey(idempotencyKey))
            refuse(400, "invalid_idempotency_key", "send Idempotency-Key: 8 to 64 of A-Z a-z 0-9 _ -");
        const nlohmann::json body = bodyObject(r, options_.maxBodyBytes);
        const auto it = body.find("score");
        if (it == body.end() || !it->is_string())
            refuse(400, "invalid_score", "score must be a decimal string of 1 to 19 digits");
        const auto score = parseScore(it->get<std::string>());
        if (!score) refuse(400, "invalid_score", "score must be a decimal string of 0 to 9223372036854775807");
        post.score = *score;
        post.idempotencyKey = idempotencyKey;
    } catch (const ApiError&) {
        // If the token or the limit is at fault, signedIn throws that refusal instead; otherwise
        // the body's own error is thrown on.
        signedIn(r);  // a token refused or a player over the limit answers before the body, as on other routes
        throw;
    }
    const std::int64_t score = post.score;
    post.player = s.player;
    post.tokenHash = s.tokenHash;
    // The callbacks capture locals of this function by reference, so the store must not keep them
    // after postScore returns. This one throws a 429 when the player is over the limit.
    post.admit = [&] { admit(s.player); };
    post.board = board;
    // Hashes the board and the parsed score, not the raw body, so a retry with different JSON
    // spacing still counts as the same post, while another score under the same key does not.
    post.requestHash = secretHash(board + "\n" + scoreText(score));
    post.now = now_();
    // All periods and the bound use the one clock reading in post.now, so a post close to a
    // period's end cannot be split between two readings.
    for (std::size_t i = 0; i < kPeriods.size(); ++i) post.spans[i] = periodAt(kPeriods[i], post.now);
    const std::int64_t now = post.now;
    // The bound depends on the time since the last post: lastAt 1000 and now 1060 allow what 60
    // seconds can add to last.
    post.bound = [this, now](std::int64_t last, std::int64_t lastAt) {
        return scoreBound(rules_, last, now - lastAt);
    };
    // The reply body is built as text here and comes back as outcome.answer, which is sent
    // unchanged.
    post.answer = [&](const PostResult& result) {
        return nlohmann::json{{"score", scoreText(score)},
                              {"accepted", scoreText(result.accepted)},
                              {"clamped", result.clamped},
                              {"flagged", result.flagged},
                              {"posts", result.posts},
                              {"best", byPeriod(result.best, true)},
                              {"rank", byPeriod(result.rank, false)}}
            .dump();
    };
    const PostOutcome outcome = store_.postScore(post);
    if (outcome.kind == PostOutcome::Kind::tokenUnknown) refuseToken(TokenState::unknown);
    if (outcome.kind == PostOutcome::Kind::tokenExpired) refuseToken(TokenState::expired);
    if (outcome.kind == PostOutcome::Kind::mismatch)
        refuse(422, "idempotency_mismatch", "this Idempotency-Key was used for another post");
    Reply reply;
    reply.status = 200;
    reply.body = outcome.answer;
    // A replay is also a 200; this header is how the client can tell it from a fresh post.
    if (outcome.kind == PostOutcome::Kind::replayed) reply.headers.emplace_back("Idempotency-Replayed", "true");
    return reply;
}

Reply Api::topPage(const Request& r, const std::string& board) {
    const PeriodSpan span = queryPeriod(r, now_());
    const std::int64_t limit = queryInteger(r, "limit", 10, 1, 100);
    const std::int64_t offset = queryInteger(r, "offset", 0, 0, 10000);
    return Reply::json(200, pageJson(board, span, store_.top(board, span, offset, limit), 0));
}

Reply Api::aroundMe(const Request& r, const Signed& s, const std::string& board) {
    const PeriodSpan span = queryPeriod(r, now_());
    const std::int64_t count = queryInteger(r, "count", 5, 0, 50);
    const BoardPage page = store_.around(board, span, s.player, count);
    nlohmann::json answer = pageJson(board, span, page, s.player);
    // The player's own row is picked out of the page, and its absence is how an unranked player is
    // noticed.
    for (const BoardRow& row : page.rows)
        if (row.player == s.player) answer["me"] = rowJson(row, s.player);
    if (!answer.contains("me")) refuse(404, "not_ranked", "no score of this player in this period");
    return Reply::json(200, answer);
}

// Answers with the same not_ranked code as aroundMe, so a client can treat both alike.
Reply Api::myRow(const Request& r, const Signed& s, const std::string& board) {
    const PeriodSpan span = queryPeriod(r, now_());
    const auto row = store_.row(board, span, s.player);
    if (!row) refuse(404, "not_ranked", "no score of this player in this period");
    return Reply::json(200, rowJson(*row, s.player));
}

}  // namespace pfs
