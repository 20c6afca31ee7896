/*
 * Sends scores, unlocks, renames and cloud saves to a remote server through a stored outbox, one
 * entry at a time. A call queues its entry and drain() sends the first one; finishEntry then
 * removes it, waits or signs in again, as the server's verdict says. state_, sending_ and
 * notBefore_ gate this loop, and a finished sign-in starts it again. Network jobs run on the
 * worker with copies of what they need and return a function that updates the members after
 * checking alive_.
 */
#include "platform/game_services/online_game_services.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <random>
#include <utility>

#include "platform/debug_log.h"
#include "platform/game_services/services_protocol.h"
#include "platform/main_thread.h"
#include "platform/toasts.h"
#include "platform/wall_clock.h"

namespace platform {

namespace {

using nlohmann::json;

// The names of the secrets in the secret store.
constexpr const char* kKeySecret = "device-key";
constexpr const char* kTokenSecret = "session-token";
constexpr const char* kRecoverySecret = "recovery-code";

// How many fingerprints of sent cloud saves are kept: a save whose answer was
// lost is still known as this device's own after a few more.
constexpr std::size_t kSentSavesKept = 4;

const char* kindName(OutboxKind kind) {
    switch (kind) {
        case OutboxKind::score: return "score";
        case OutboxKind::unlock: return "unlock";
        case OutboxKind::save: return "cloud save";
        case OutboxKind::name: return "name";
    }
    return "entry";
}

// Reads a stored number. A missing value, text that does not start with a number and a number out
// of range give nothing; digits followed by other text still count, since stoll stops there.
std::optional<std::int64_t> number(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    try {
        return std::stoll(*text);
    } catch (...) {
        return std::nullopt;
    }
}

// Writes the lines in the form entriesFrom reads back, score as text included, so the two
// functions have to change together.
json entriesJson(const std::vector<LeaderboardEntry>& entries) {
    json list = json::array();
    for (const auto& e : entries)
        list.push_back({{"rank", e.rank}, {"player", e.player}, {"score", std::to_string(e.bestScore)},
                        {"posted_at", e.postedAt}, {"own", e.own}});
    return list;
}

std::vector<LeaderboardEntry> entriesFrom(const json& list) {
    std::vector<LeaderboardEntry> entries;
    if (!list.is_array()) return entries;
    for (const auto& e : list) {
        if (!e.is_object()) continue;
        LeaderboardEntry entry;
        entry.rank = e.value("rank", 0);
        entry.player = e.value("player", "");
        try {
            entry.bestScore = std::stoll(e.value("score", "0"));
        } catch (...) {
            continue;
        }
        entry.postedAt = e.value("posted_at", std::int64_t{0});
        entry.own = e.value("own", false);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// One UTF-8 code point from text at i, or nothing when the bytes are not one.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char first = byte(i);
    // The high bits of the first byte give the length: 0xC3 is 110 and five more bits, so two
    // bytes. A continuation byte such as 0x80 gives 0 and is refused, as is a sequence that runs
    // past the end.
    int length = first < 0x80 ? 1 : (first >> 5) == 0x6 ? 2 : (first >> 4) == 0xE ? 3 : (first >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return std::nullopt;
    // Keeps the payload bits of the first byte; the loop adds six bits from each following one.
    // 0xC3 0xA9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t cp = length == 1 ? first : first & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Indexed by length, these refuse a code point written longer than it needs: 0xC0 0x80 decodes
    // to 0, below the 0x80 that a two-byte form must reach.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    i += static_cast<std::size_t>(length);
    return cp;
}

// Refuses code points that show nothing in a name or act on the text around them: the ranges hold
// controls, spaces, zero-width characters and direction marks. ASCII never passes here, so the
// caller checks it separately.
bool allowedBeyondAscii(char32_t cp) {
    if (cp < 0xA1 || cp == 0xAD) return false;                     // controls, no-break space, soft hyphen
    if ((cp >= 0x2000 && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202F) || (cp >= 0x205F && cp <= 0x206F)) return false;
    if (cp == 0x3000 || cp == 0xFEFF || (cp >= 0xFFF0 && cp <= 0xFFFF)) return false;
    if (cp >= 0xE000 && cp <= 0xF8FF) return false;                // private use
    if (cp >= 0xFDD0 && cp <= 0xFDEF) return false;                // non-characters
    if ((cp & 0xFFFE) == 0xFFFE) return false;
    if (cp >= 0xE0000) return false;                               // tags, private-use planes
    return true;
}

}  // namespace

// 64-bit FNV-1a: each byte is mixed in by exclusive or and then multiplied, with overflow
// wrapping. The results are kept in the store across starts, so with another hash the saves sent
// before would no longer be recognised.
std::uint64_t saveFingerprint(std::string_view bundle) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bundle) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Walks the name one code point at a time, so the limit of 24 does not count bytes: 24 letters of
// two bytes each, 48 bytes in all, still pass. ASCII is held to the short list below, and the rest
// goes to allowedBeyondAscii. Bytes that are not UTF-8 refuse the whole name.
bool acceptableDisplayName(std::string_view name) {
    std::size_t count = 0;
    // Starting as if a space came before makes the two-in-a-row check refuse a leading space. The
    // same variable refuses a trailing one after the loop, and an empty name fails on count.
    char32_t before = ' ';
    for (std::size_t i = 0; i < name.size();) {
        const auto cp = nextCodePoint(name, i);
        if (!cp) return false;
        const bool ascii = *cp < 0x80;
        if (ascii) {
            const char c = static_cast<char>(*cp);
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                            c == '-' || c == '_' || c == '.' || c == '\'';
            if (!ok) return false;
            if (c == ' ' && before == ' ') return false;  // at the start, or two in a row
        } else if (!allowedBeyondAscii(*cp)) {
            return false;
        }
        before = *cp;
        ++count;
    }
    return count >= 1 && count <= 24 && before != ' ';
}

// What the sign-in exchange brings back from the worker. With ok set, either session or me is
// filled; otherwise failure holds the answer. tokenRefused can go with success or failure, as a
// full sign-in follows a refused token.
struct SignInOutcome {
    bool ok = false;
    bool tokenRefused = false;  // the kept token is no longer good
    std::optional<protocol::Session> session;  // a new sign-in
    std::optional<protocol::Me> me;            // the kept token still good
    HttpResponse failure;                      // the answer that stopped it
};

namespace {

// Worker thread: the kept token if it is still good, else a challenge signed by key.
struct SignInRequest {
    std::string token;
    std::string publicKey;
    DeviceKey key;
    std::string displayName;
    std::string linkCode;
    std::string recoveryCode;
};

}  // namespace

// Restores what the last run kept: the player, the cloud version, the fingerprints of sent saves
// and the unlocks, those still queued included. If the store does not open, these keep their
// defaults and beginSignIn tries to open it again. The token lies in the secret store and is read
// either way.
OnlineGameServices::OnlineGameServices(Options options)
    : options_(std::move(options)), store_(options_.databaseFile), worker_(std::make_unique<RequestWorker>(std::move(options_.transport))) {
    if (!options_.secrets) options_.secrets = std::make_shared<MemorySecretStore>();
    if (!options_.jitter) {
        options_.jitter = [engine = std::make_shared<std::mt19937>(std::random_device{}())] {
            return std::uniform_real_distribution<double>(0.0, 1.0)(*engine);
        };
    }
    if (store_.open()) {
        playerId_ = store_.value("player_id").value_or("");
        displayName_ = store_.value("display_name").value_or("");
        cloudVersion_ = number(store_.value("cloud_version")).value_or(0);
        if (auto sent = store_.value("cloud_sent")) {
            // Splits the comma list: "12,-5" gives 12 and -5. For the last item find returns npos,
            // min makes end the text's size, and at = end + 1 ends the loop.
            for (std::size_t at = 0; at < sent->size();) {
                const auto end = std::min(sent->find(',', at), sent->size());
                if (auto n = number(sent->substr(at, end - at))) sentSaves_.push_back(static_cast<std::uint64_t>(*n));
                at = end + 1;
            }
        }
        for (const auto& [id, at] : store_.unlocked()) unlocked_.insert(id);
        for (const auto& entry : store_.entries())
            if (entry.kind == OutboxKind::unlock) unlocked_.insert(entry.target);
    }
    token_ = options_.secrets->read(kTokenSecret).value_or("");
    recoveryWaiting_ = options_.secrets->read(kRecoverySecret).has_value();
}

OnlineGameServices::~OnlineGameServices() {
    // The worker goes first: nothing it delivers runs after this.
    alive_.reset();
    worker_.reset();
}

std::string OnlineGameServices::serverName() const { return options_.server.origin() + options_.server.prefix; }

// Runs action from the main thread's queue, so a callback does not run inside the call that asked
// for it. The weak pointer is checked when the action's turn comes: after destruction the action
// is dropped, which is what lets callers capture this.
void OnlineGameServices::post(std::function<void()> action) {
    mainThread().post([alive = std::weak_ptr<int>(alive_), action = std::move(action)] {
        if (!alive.expired()) action();
    });
}

GameServices& OnlineGameServices::activate(const GameServicesConfig& config) {
    if (config.debugLog) log::info("game services: online at " + serverName());
    return *this;
}

// Makes sure key_ is set: from memory, else from the secret store, else newly generated. It
// returns false just when no key can be generated; a key that could not be stored still serves
// this run.
bool OnlineGameServices::ensureKey() {
    if (key_) return true;
    if (auto kept = options_.secrets->read(kKeySecret)) {
        key_ = DeviceKey::fromSecret(*kept);
        if (key_) return true;
        log::warning("game services: the kept device key cannot be read; this device makes a new one");
    }
    key_ = DeviceKey::generate();
    if (!key_) {
        log::error("game services: this build cannot make a device key; no sign-in to the server");
        return false;
    }
    if (!options_.secrets->write(kKeySecret, key_->secret()))
        log::warning("game services: the device key could not be kept; the next start signs in as a new player");
    // A new key is a new player: what the old one was known by goes.
    token_.clear();
    options_.secrets->erase(kTokenSecret);
    return true;
}

namespace {
// Signs in: the kept token when the server still takes it, else a new session.
SignInOutcome signInExchange(HttpTransport& transport, const SignInRequest& request) {
    SignInOutcome result;
    // A good token costs a single request. An answer other than a refusal of the token, such as no
    // connection, ends the exchange here, and the token is kept for the next try.
    if (!request.token.empty()) {
        HttpResponse answer = transport.send(protocol::me(request.token));
        if (auto me = protocol::meOf(answer)) {
            result.ok = true;
            result.me = std::move(me);
            return result;
        }
        if (protocol::verdictOf(answer) != protocol::Verdict::signIn) {
            result.failure = std::move(answer);
            return result;
        }
        result.tokenRefused = true;
    }
    std::string name = request.displayName;
    // Each round asks for its own challenge and signs it. A second round follows just when the
    // server answered invalid_name, and it goes without a name; with an empty name a failure is
    // final.
    for (int attempt = 0; attempt < 2; ++attempt) {
        HttpResponse challenge = transport.send(protocol::challenge(request.publicKey));
        const auto text = protocol::challengeOf(challenge);
        if (!text) {
            result.failure = std::move(challenge);
            return result;
        }
        HttpResponse answer = transport.send(protocol::signIn(
            {request.publicKey, *text, request.key.signHex(signInMessage(*text)), name, request.linkCode, request.recoveryCode}));
        if (auto session = protocol::sessionOf(answer)) {
            result.ok = true;
            result.session = std::move(session);
            return result;
        }
        // A name the server will not take: the player is made without one, the server names it.
        if (!name.empty() && protocol::errorCode(answer) == "invalid_name") {
            name.clear();
            continue;
        }
        result.failure = std::move(answer);
        return result;
    }
    return result;
}
}  // namespace

// Answers true while signed in, without asking the server. Otherwise done joins the waiters of
// beginSignIn until the exchange ends, unless a wait the server asked for still runs, when the
// answer is false.
void OnlineGameServices::authenticate(std::function<void(bool signedIn)> done) {
    if (state_ == State::signedIn) {
        post([done = std::move(done)] {
            if (done) done(true);
        });
        return;
    }
    // The player asked: no waiting for the doubling back-off, only for what the server asked.
    if (mainThread().now() < retryAfterUntil_) {
        log::warning("game services: " + serverName() + " asked to wait before the next request");
        post([done = std::move(done)] {
            if (done) done(false);
        });
        return;
    }
    beginSignIn(std::move(done));
}

// Several callers may want a sign-in at the same time: each leaves its callback, and one exchange
// answers them together. then may be null, for a sign-in that nobody waits for.
void OnlineGameServices::beginSignIn(std::function<void(bool)> then) {
    if (then) signInWaiters_.push_back(std::move(then));
    if (state_ == State::signingIn) return;
    if (!store_.isOpen()) store_.open();
    // Has to come before the request is built: making a new key clears token_, and the request
    // copies both.
    if (!ensureKey()) {
        post([this] {
            auto waiters = std::exchange(signInWaiters_, {});
            for (auto& w : waiters) w(false);
        });
        return;
    }
    state_ = State::signingIn;
    // Counts the sign-ins since the server last accepted an entry; finishEntry uses it to tell an
    // expired token from a fresh one that is refused again.
    ++signInsForToken_;
    SignInRequest request{token_, key_->publicHex(), *key_, acceptableDisplayName(options_.playerName) ? options_.playerName : "", {}, {}};
    worker_->submit([request = std::move(request), alive = std::weak_ptr<int>(alive_), this](HttpTransport& transport) {
        auto result = std::make_shared<SignInOutcome>(signInExchange(transport, request));
        return std::function<void()>([alive, this, result] {
            if (!alive.expired()) finishSignIn(*result);
        });
    });
}

// Applies the result, then answers the waiters, tells the game of a cloud read it missed, and
// drains the outbox, in that order. A refused token is forgotten first, whether or not the new
// sign-in worked, so that it is not tried again.
void OnlineGameServices::finishSignIn(const SignInOutcome& result) {
    if (result.tokenRefused) {
        token_.clear();
        options_.secrets->erase(kTokenSecret);
    }
    if (result.ok && result.session) {
        const auto& s = *result.session;
        signedInAs(s.playerId, s.token, s.expiresAt, s.displayName, s.recoveryCode);
    } else if (result.ok && result.me) {
        // The kept token stays in use: 0 leaves the stored expiry as it is, and the empty code
        // means no new recovery code.
        signedInAs(result.me->playerId, token_, 0, result.me->displayName, {});
    } else {
        state_ = State::signedOut;
        log::warning("game services: cannot sign in to " + serverName() + ": " + protocol::describe(result.failure));
        failedTry(result.failure);
    }
    // Taking the list out first lets a callback ask for another sign-in: it then adds to a new
    // list and not to the one being walked.
    auto waiters = std::exchange(signInWaiters_, {});
    for (auto& w : waiters) w(state_ == State::signedIn);
    if (state_ == State::signedIn && cloudReadMissed_ && handler_) {
        // Before the outbox: its cloud save would meet a newer one of another
        // device as a conflict, where the game would rather ask the player.
        cloudReadMissed_ = false;
        handler_->cloudSaveReachable();
    }
    if (state_ == State::signedIn) drain();
    else if (store_.count() > 0) scheduleRetry();
}

// Takes on the player, for a new session as for a token still good, and ends the back-off, so
// requests may go at once. A different player id is just logged here; joinWithCode drops the old
// player's data itself before it calls this.
void OnlineGameServices::signedInAs(const std::string& playerId, const std::string& token, std::int64_t expiresAt,
                                    const std::string& displayName, const std::string& recoveryCode) {
    const bool newPlayer = !playerId_.empty() && playerId_ != playerId;
    if (newPlayer) log::warning("game services: this device is now player " + playerId + " (was " + playerId_ + ")");
    state_ = State::signedIn;
    playerId_ = playerId;
    displayName_ = displayName;
    if (token != token_) {
        token_ = token;
        if (!options_.secrets->write(kTokenSecret, token_))
            log::warning("game services: the session token could not be kept; the next start signs in anew");
    }
    store_.setValue("player_id", playerId_);
    store_.setValue("display_name", displayName_);
    if (expiresAt > 0) store_.setValue("token_expires_at", std::to_string(expiresAt));
    if (!recoveryCode.empty()) {
        // Shown once, on the settings screen; until then kept like the other secrets.
        recoveryWaiting_ = options_.secrets->write(kRecoverySecret, recoveryCode);
        if (recoveryWaiting_) toast(ToastKind::info, "online.recovery_waiting");
    }
    failures_ = 0;
    notBefore_ = Duration{0};
    log::info("game services: signed in to " + serverName() + " as player " + playerId_);
}

bool OnlineGameServices::waiting() const { return mainThread().now() < notBefore_; }

// The wait doubles with each failure, from kFirstWaitSeconds up to kLongestWaitSeconds. With
// failures_ at 3 it is 4 times the first, if that is below the cap, and the result lies between 2
// and 4 times. failedTry counts the failure before calling, so failures_ is at least 1; the 16
// bounds the power.
double OnlineGameServices::backoffSeconds() {
    const double doubled = kFirstWaitSeconds * std::pow(2.0, std::min(failures_, 16) - 1);
    const double wait = std::min(kLongestWaitSeconds, doubled);
    // Half the wait, and a random share of the other half: devices that lost the server together come back spread out.
    return wait * (0.5 + 0.5 * options_.jitter());
}

// Starts the wait after a failed request. notBefore_ takes the longer of the back-off and the time
// the server asked for: 3 and 30 seconds give 30. retryAfterUntil_ holds the server's part alone,
// which authenticate respects even when the player asks.
void OnlineGameServices::failedTry(const HttpResponse& response) {
    ++failures_;
    // Once per stretch without the server: what the player does now is sent later.
    if (!offlineStretch_) toast(ToastKind::info, "online.queued");
    offlineStretch_ = true;
    double wait = backoffSeconds();
    if (auto asked = protocol::retryAfter(response)) {
        retryAfterUntil_ = mainThread().now() + secondsToDuration(static_cast<double>(*asked));
        wait = std::max(wait, static_cast<double>(*asked));
    }
    notBefore_ = mainThread().now() + secondsToDuration(wait);
}

// Keeps a single timer, however many failures ask for one. If notBefore_ has moved later by the
// time it fires, drain finds the wait still running and sets the next timer.
void OnlineGameServices::scheduleRetry() {
    if (retryScheduled_) return;
    retryScheduled_ = true;
    const Duration wait = std::max(Duration{0}, notBefore_ - mainThread().now());
    mainThread().postAfter(wait, [alive = std::weak_ptr<int>(alive_), this] {
        if (alive.expired()) return;
        retryScheduled_ = false;
        if (state_ == State::signedOut) beginSignIn(nullptr);
        else drain();
    });
}

// Sends the first entry of the outbox when nothing stands in the way; finishEntry calls it again
// after success, so the outbox empties one entry at a time. A call while an entry is under way or
// a sign-in runs does nothing, since the end of either leads back here or to a timer.
void OnlineGameServices::drain() {
    if (sending_ || state_ == State::signingIn) return;
    const auto entry = store_.first();
    if (!entry) {
        if (sentAfterOffline_ > 0) {
            toast(ToastKind::success, "online.sent", {static_cast<std::int64_t>(sentAfterOffline_)});
            log::info("game services: the outbox is sent (" + std::to_string(sentAfterOffline_) + " waited for the server)");
        }
        // An empty outbox ends the offline stretch, so the next failure shows its message again.
        sentAfterOffline_ = 0;
        offlineStretch_ = false;
        return;
    }
    if (state_ == State::signedOut || waiting()) {
        // A score's callback does not wait for the server to come back: it gets false now, while
        // the entry stays queued and is sent later.
        failPendingScores();
        scheduleRetry();
        return;
    }
    send(*entry);
}

// Builds the request for the entry's kind and gives it to the worker; the answer goes to
// finishEntry. sending_ stays set until then, which keeps a second entry from being sent
// alongside.
void OnlineGameServices::send(const OutboxEntry& entry) {
    sending_ = true;
    // From here the server may get it: it is sent again as it is, never replaced.
    store_.setAttempted(entry.id, true);
    HttpRequest request;
    switch (entry.kind) {
        case OutboxKind::score:
            request = protocol::postScore(token_, entry.target, std::stoll(entry.body), entry.idempotencyKey);
            break;
        case OutboxKind::unlock: request = protocol::unlock(token_, entry.target); break;
        case OutboxKind::name: request = protocol::rename(token_, entry.body); break;
        case OutboxKind::save:
            // Remembered before sending, because a save whose answer gets lost has to be
            // recognised later, also after a restart.
            rememberSentSave(entry.body);
            // The version is read now and not when the save was queued, so it takes in an earlier
            // save acknowledged in between.
            request = protocol::putSave(token_, entry.body, cloudVersion_);
            break;
    }
    const bool isSave = entry.kind == OutboxKind::save;
    worker_->submit([request = std::move(request), isSave, token = token_, entry, alive = std::weak_ptr<int>(alive_),
                     this](HttpTransport& transport) {
        auto response = std::make_shared<HttpResponse>(transport.send(request));
        auto current = std::make_shared<std::optional<CloudSave>>();
        // Another device saved in between: its save is read at once, to decide.
        if (isSave && protocol::verdictOf(*response) == protocol::Verdict::conflict)
            *current = protocol::cloudSaveOf(transport.send(protocol::getSave(token)));
        return std::function<void()>([alive, this, entry, response, current] {
            if (!alive.expired()) finishEntry(entry, *response, *current);
        });
    });
}

// Decides what becomes of the entry: removed when stored or refused, kept when it has to be sent
// again or the token was refused, and passed to cloudConflict on a conflict. sending_ is cleared
// first, since drain would otherwise return at once.
void OnlineGameServices::finishEntry(const OutboxEntry& entry, const HttpResponse& response, const std::optional<CloudSave>& current) {
    sending_ = false;
    switch (protocol::verdictOf(response)) {
        case protocol::Verdict::ok:
            entryAcknowledged(entry, response);
            drain();
            return;
        case protocol::Verdict::retry:
            // Never sent, or refused for the rate before anything was stored: a newer entry may take its place.
            if (response.delivery == Delivery::notSent || response.status == 429) store_.setAttempted(entry.id, false);
            failedTry(response);
            log::warning("game services: " + std::string(kindName(entry.kind)) + " not sent to " + serverName() + ": " +
                         protocol::describe(response) + "; " + std::to_string(store_.count()) + " waiting, sent again later");
            failPendingScores();
            scheduleRetry();
            return;
        case protocol::Verdict::signIn:
            // The server refused the token before doing anything: the entry waits for the new one.
            store_.setAttempted(entry.id, false);
            token_.clear();
            options_.secrets->erase(kTokenSecret);
            state_ = State::signedOut;
            // At 0 or 1 the refusal leads to a new sign-in at once, which raises the count by one;
            // at 2 or more, with no entry accepted since, it waits instead.
            if (signInsForToken_ > 1) {
                // A fresh token refused at once: not a loop of sign-ins, a wait.
                failedTry(response);
                failPendingScores();
                scheduleRetry();
                return;
            }
            beginSignIn(nullptr);
            return;
        case protocol::Verdict::conflict:
            cloudConflict(entry, current);
            return;
        case protocol::Verdict::refused:
            store_.remove(entry.id);
            log::warning("game services: " + serverName() + " refused the " + kindName(entry.kind) + " (" +
                         protocol::describe(response) + "); it is dropped");
            if (entry.kind == OutboxKind::score) answerScore(entry.id, false);
            if (entry.kind == OutboxKind::unlock) unlocked_.erase(entry.target);
            drain();
            return;
    }
}

void OnlineGameServices::entryAcknowledged(const OutboxEntry& entry, const HttpResponse& response) {
    store_.remove(entry.id);
    failures_ = 0;
    signInsForToken_ = 0;
    if (offlineStretch_) ++sentAfterOffline_;
    // With exceptions off a body that is not JSON gives a discarded value, for which is_object()
    // is false, so the entry still counts as sent.
    const json body = json::parse(response.body, nullptr, false);
    switch (entry.kind) {
        case OutboxKind::score: {
            std::string rank;
            if (body.is_object() && body.contains("rank") && body["rank"].is_object())
                rank = " (rank " + std::to_string(body["rank"].value("all", 0)) + ", the player's post " +
                       std::to_string(body.value("posts", 0)) + " there)";
            if (response.header("Idempotency-Replayed") == "true")
                rank += "; the server had it already, its answer was lost";
            if (body.is_object() && body.value("clamped", false))
                log::warning("game services: the server ranked the score at " + body.value("accepted", std::string("?")) +
                             ", the most the game can earn in the time since the last post");
            log::info("game services: score " + entry.body + " posted to " + entry.target + rank);
            answerScore(entry.id, true);
            break;
        }
        case OutboxKind::unlock: {
            const std::int64_t at = body.is_object() ? body.value("unlocked_at", std::int64_t{0}) : 0;
            // The entry has left the outbox, so the unlock is written to the stored list, where
            // loadAchievements finds it from now on.
            store_.keepUnlocked(entry.target, at);
            log::info("game services: achievement " + entry.target + " unlocked");
            break;
        }
        case OutboxKind::name:
            displayName_ = entry.body;
            store_.setValue("display_name", displayName_);
            break;
        case OutboxKind::save:
            if (auto version = protocol::savedVersionOf(response)) {
                setCloudVersion(*version);
                log::info("game services: cloud save version " + std::to_string(*version) + " written");
            }
            break;
    }
}

// Settles a save the server turned down as a conflict. If the newest save could not be read, the
// entry waits. If the newest is this device's own, the known version moves up and the same entry
// goes again. If it is another device's, the entry leaves the outbox and the handler gets both
// saves.
void OnlineGameServices::cloudConflict(const OutboxEntry& entry, const std::optional<CloudSave>& current) {
    if (!current) {
        // The newest could not be read: try again later, nothing decided.
        store_.setAttempted(entry.id, false);
        failedTry({});
        scheduleRetry();
        return;
    }
    if (sentByThisDevice(current->bundle)) {
        // A save of this device whose answer was lost: this one follows it.
        setCloudVersion(current->version);
        store_.setAttempted(entry.id, false);
        drain();
        return;
    }
    store_.remove(entry.id);
    log::info("game services: another device wrote cloud save version " + std::to_string(current->version) +
              "; the save with the most progress is kept");
    CloudSave theirs = *current;
    theirs.known = false;
    // Without a handler the pair is kept in memory until setCloudSaveHandler brings one; a later
    // conflict takes its place. cloudVersion_ is left alone here: it moves when the game calls
    // adoptCloudSave or storeCloudSave with the version to replace.
    if (handler_) handler_->cloudSaveConflict(entry.body, theirs);
    else pendingConflict_.emplace(entry.body, std::move(theirs));
    drain();
}

void OnlineGameServices::failPendingScores() {
    auto pending = std::exchange(pendingScores_, {});
    for (auto& [id, done] : pending) post([done = std::move(done)] { done(false); });
}

// Answers the callback and forgets it, so it runs once. An id without one is passed over: it was
// answered false during an outage, or its entry was queued in a former run.
void OnlineGameServices::answerScore(std::int64_t id, bool accepted) {
    auto it = pendingScores_.find(id);
    if (it == pendingScores_.end()) return;
    post([done = std::move(it->second), accepted] { done(accepted); });
    pendingScores_.erase(it);
}

// Queues the score and keeps done under the entry's id until the server answers. A negative score,
// or one the store does not queue, answers false and leaves nothing waiting.
void OnlineGameServices::reportScore(std::int64_t score, const std::string& leaderboardId, std::function<void(bool accepted)> done) {
    const auto id = score < 0 ? std::nullopt : store_.queueScore(leaderboardId, score);
    if (!id) {
        if (score < 0) log::warning("game services: a negative score is not posted");
        post([done = std::move(done)] {
            if (done) done(false);
        });
        return;
    }
    // A newer score took the place of an unsent one: that one is not posted as it was.
    answerScore(*id, false);
    // failPendingScores and answerScore call without a check, and calling an empty std::function
    // throws.
    if (!done) done = [](bool) {};
    pendingScores_[*id] = std::move(done);
    drain();
}

void OnlineGameServices::unlockAchievement(const std::string& achievementId) {
    // Asked for every frame while the cash holds: after the first time a look-up in memory.
    if (achievementId.empty() || unlocked_.contains(achievementId)) return;
    unlocked_.insert(achievementId);
    if (!store_.queueUnlock(achievementId)) return;
    drain();
}

// Answers from the store whether or not the server was asked: a successful read first updates the
// stored unlocks, and a failed one leaves them as they are. It answers with nothing when no player
// is signed in and none is known from before.
void OnlineGameServices::loadAchievements(const std::vector<std::string>& achievementIds,
                                          std::function<void(std::optional<std::vector<AchievementState>>)> done) {
    if (!done) return;
    auto answerFromKept = [this, achievementIds, done] {
        if (playerId_.empty() && state_ != State::signedIn) return done(std::nullopt);
        std::map<std::string, std::int64_t> known;
        for (const auto& [id, at] : store_.unlocked()) known[id] = at;
        // Unlocks still in the outbox count with the time they were queued; emplace leaves a time
        // already in the stored list as it is.
        for (const auto& entry : store_.entries())
            if (entry.kind == OutboxKind::unlock) known.emplace(entry.target, entry.queuedAt);
        std::vector<AchievementState> states;
        for (const auto& id : achievementIds) {
            auto it = known.find(id);
            states.push_back(it == known.end() ? AchievementState{id, false, 0} : AchievementState{id, true, it->second});
        }
        done(std::move(states));
    };
    if (state_ != State::signedIn || waiting()) return post(answerFromKept);
    worker_->submit([request = protocol::achievements(token_), alive = std::weak_ptr<int>(alive_), this,
                     answerFromKept](HttpTransport& transport) {
        auto response = std::make_shared<HttpResponse>(transport.send(request));
        return std::function<void()>([alive, this, response, answerFromKept] {
            if (alive.expired()) return;
            if (auto states = protocol::achievementsOf(*response))
                for (const auto& s : *states) store_.keepUnlocked(s.id, s.unlockedAt);
            answerFromKept();
        });
    });
}

// Shows the stored page, after a fresh answer as well as for a server out of reach, where
// unreachable is true: a kept page is then marked stale, and without one the view says
// unreachable. The screen is looked up here again, since its scene may have ended while the
// request ran.
void OnlineGameServices::showKeptPage(const std::string& board, LeaderboardPeriod period, bool unreachable) {
    LeaderboardDisplay* screen = leaderboardDisplay();
    if (!screen) return;
    LeaderboardView view;
    view.signedIn = true;
    view.period = period;
    view.stale = unreachable;
    if (auto kept = store_.keptPage(board, std::string(periodName(period)))) {
        const json page = json::parse(kept->page, nullptr, false);
        if (page.is_object()) {
            view.entries = entriesFrom(page.value("entries", json::array()));
            view.around = entriesFrom(page.value("around", json::array()));
            view.players = page.value("players", 0);
            view.fetchedAt = kept->fetchedAt;
        }
    } else if (unreachable) {
        view.stale = false;
        view.unreachable = true;
    }
    screen->showLeaderboard(view);
}

// Reads the top of the board, which goes without a token, and for a signed-in player the lines
// around its own. A good answer is stored and then shown from the store; a failed one, or a
// back-off still running, shows the page kept before.
void OnlineGameServices::showLeaderboard(const std::string& leaderboardId, LeaderboardPeriod period) {
    if (!leaderboardDisplay()) {
        log::warning("game services: no leaderboard screen in this scene");
        return;
    }
    if (waiting()) {
        post([this, leaderboardId, period] { showKeptPage(leaderboardId, period, true); });
        return;
    }
    const bool signedInNow = state_ == State::signedIn;
    const HttpRequest top = protocol::topPage(leaderboardId, period, kLeaderboardTopLines);
    const std::optional<HttpRequest> around =
        signedInNow ? std::optional<HttpRequest>(protocol::aroundMe(token_, leaderboardId, period, kLeaderboardAroundLines))
                    : std::nullopt;
    worker_->submit([top, around, alive = std::weak_ptr<int>(alive_), this, leaderboardId, period,
                     own = playerId_](HttpTransport& transport) {
        auto topAnswer = std::make_shared<HttpResponse>(transport.send(top));
        auto aroundAnswer = std::make_shared<HttpResponse>();
        if (around && topAnswer->answered() && topAnswer->status == 200) *aroundAnswer = transport.send(*around);
        return std::function<void()>([alive, this, topAnswer, aroundAnswer, leaderboardId, period, own] {
            if (alive.expired()) return;
            const auto page = protocol::pageOf(*topAnswer, own);
            if (!page) {
                log::warning("game services: leaderboard " + leaderboardId + " not read from " + serverName() + ": " +
                             protocol::describe(*topAnswer));
                if (protocol::verdictOf(*topAnswer) == protocol::Verdict::retry) failedTry(*topAnswer);
                showKeptPage(leaderboardId, period, true);
                return;
            }
            std::vector<LeaderboardEntry> nearby;
            if (auto aroundPage = protocol::pageOf(*aroundAnswer, own)) {
                const bool ownOnTop = std::any_of(page->entries.begin(), page->entries.end(), [](const auto& e) { return e.own; });
                // With the player's own line already in the top, the lines around it would show it
                // twice, so nearby stays empty.
                if (!ownOnTop) nearby = aroundPage->entries;
            }
            json kept{{"entries", entriesJson(page->entries)}, {"around", entriesJson(nearby)}, {"players", page->players}};
            store_.keepPage(leaderboardId, std::string(periodName(period)), kept.dump(), wallClock().now());
            showKeptPage(leaderboardId, period, false);
            // The server answers again: sign in, so that what waits in the outbox
            // goes and the next page has the player's own lines.
            if (state_ == State::signedOut) beginSignIn(nullptr);
        });
    });
}

// Keeps the name for the next sign-in, and queues a rename when a player is known, the name is
// acceptable and it differs from the present one.
void OnlineGameServices::setPlayerName(const std::string& name) {
    if (name.empty() || name == options_.playerName) return;
    options_.playerName = name;
    if (!acceptableDisplayName(name) || name == displayName_ || playerId_.empty()) return;
    if (store_.queueName(name)) drain();
}

std::string OnlineGameServices::describeState() const {
    std::map<OutboxKind, int> counts;
    for (const auto& entry : store_.entries()) ++counts[entry.kind];
    std::string text = std::string("online signed_in=") + (state_ == State::signedIn ? "true" : "false");
    text += " player=" + (playerId_.empty() ? std::string("none") : playerId_);
    text += " queued=" + std::to_string(counts[OutboxKind::score] + counts[OutboxKind::unlock] + counts[OutboxKind::save] +
                                        counts[OutboxKind::name]);
    text += " (scores=" + std::to_string(counts[OutboxKind::score]) + " unlocks=" + std::to_string(counts[OutboxKind::unlock]) +
            " saves=" + std::to_string(counts[OutboxKind::save]) + " names=" + std::to_string(counts[OutboxKind::name]) + ")";
    text += " cloud_version=" + std::to_string(cloudVersion_);
    return text;
}

AccountState OnlineGameServices::account() const {
    return {true, state_ == State::signedIn, playerId_, displayName_, recoveryWaiting_};
}

// Whether an account request may go to the server now. A game that started
// without the server signs in first and asks again; one that cannot answers
// "offline" (on the main thread, as every answer).
bool OnlineGameServices::readyForAccountRequest(std::function<void(AccountAnswer)>& done,
                                                void (OnlineGameServices::*ask)(std::function<void(AccountAnswer)>)) {
    // On true done stays with the caller. On false it has been moved away and is answered from
    // here, so the caller must return without touching it.
    if (state_ == State::signedIn && !waiting()) return true;
    if (state_ != State::signedIn && !waiting()) {
        beginSignIn([this, ask, alive = std::weak_ptr<int>(alive_), done = std::move(done)](bool signedInNow) {
            if (alive.expired()) return;
            // Runs the asking method again from its start; it passes the check this time, as
            // signedInAs has ended the wait.
            if (signedInNow) (this->*ask)(done);
            else if (done) done({AccountOutcome::offline, {}, 0});
        });
        return false;
    }
    post([done = std::move(done)] {
        if (done) done({AccountOutcome::offline, {}, 0});
    });
    return false;
}

void OnlineGameServices::makeLinkCode(std::function<void(AccountAnswer)> done) {
    if (!readyForAccountRequest(done, &OnlineGameServices::makeLinkCode)) return;
    worker_->submit([request = protocol::linkCode(token_), alive = std::weak_ptr<int>(alive_), this,
                     done = std::move(done)](HttpTransport& transport) {
        auto response = std::make_shared<HttpResponse>(transport.send(request));
        return std::function<void()>([alive, this, response, done] {
            if (alive.expired() || !done) return;
            if (auto code = protocol::linkCodeOf(*response)) return done({AccountOutcome::done, code->code, code->expiresAt});
            log::warning("game services: no link code from " + serverName() + ": " + protocol::describe(*response));
            // An answer below 500 means the server was there and gave no code, so 403 is failed;
            // 503 or no answer at all is offline.
            done({response->answered() && response->status < 500 ? AccountOutcome::failed : AccountOutcome::offline, {}, 0});
        });
    });
}

void OnlineGameServices::makeRecoveryCode(std::function<void(AccountAnswer)> done) {
    if (!readyForAccountRequest(done, &OnlineGameServices::makeRecoveryCode)) return;
    worker_->submit([request = protocol::recoveryCode(token_), alive = std::weak_ptr<int>(alive_), this,
                     done = std::move(done)](HttpTransport& transport) {
        auto response = std::make_shared<HttpResponse>(transport.send(request));
        return std::function<void()>([alive, this, response, done] {
            if (alive.expired() || !done) return;
            if (auto code = protocol::recoveryCodeOf(*response)) {
                // This one is shown now: an older one not yet shown is no good any more.
                options_.secrets->erase(kRecoverySecret);
                recoveryWaiting_ = false;
                return done({AccountOutcome::done, code->code, 0});
            }
            log::warning("game services: no recovery code from " + serverName() + ": " + protocol::describe(*response));
            done({response->answered() && response->status < 500 ? AccountOutcome::failed : AccountOutcome::offline, {}, 0});
        });
    });
}

// Signs in with a fresh key and the code, and makes this device the new player's if that works.
// Until then key_, the token and the outbox stay untouched, so a refused code leaves the device
// with the player it had.
void OnlineGameServices::joinWithCode(CodeKind kind, const std::string& code, std::function<void(AccountAnswer)> done) {
    std::string trimmed = code;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.pop_back();
    // Blanks at the end went first, so text of blanks alone is empty by now; find_first_not_of
    // then gives npos, and min turns it into 0.
    trimmed.erase(0, std::min(trimmed.find_first_not_of(" \t"), trimmed.size()));
    auto fresh = DeviceKey::generate();
    if (trimmed.empty() || !fresh || state_ == State::signingIn) {
        post([done = std::move(done), empty = trimmed.empty()] {
            if (done) done({empty ? AccountOutcome::refused : AccountOutcome::failed, {}, 0});
        });
        return;
    }
    // A key already known to a player cannot join another: the device takes a new one.
    SignInRequest request{{}, fresh->publicHex(), *fresh, acceptableDisplayName(options_.playerName) ? options_.playerName : "",
                          kind == CodeKind::link ? trimmed : "", kind == CodeKind::recovery ? trimmed : ""};
    worker_->submit([request = std::move(request), alive = std::weak_ptr<int>(alive_), this, done = std::move(done),
                     key = *fresh](HttpTransport& transport) {
        auto result = std::make_shared<SignInOutcome>(signInExchange(transport, request));
        return std::function<void()>([alive, this, result, done, key] {
            if (alive.expired()) return;
            if (!result->ok || !result->session) {
                const std::string errorCode = protocol::errorCode(result->failure);
                log::warning("game services: this device did not join with the code: " + protocol::describe(result->failure));
                const AccountOutcome outcome = errorCode == "code_invalid"          ? AccountOutcome::refused
                                               : !result->failure.answered() || result->failure.status >= 500 ? AccountOutcome::offline
                                                                                                                : AccountOutcome::failed;
                if (done) done({outcome, {}, 0});
                return;
            }
            // Now another player's device: the old player's pages, unlocks and unsent saves are not this one's.
            key_ = key;
            if (!options_.secrets->write(kKeySecret, key_->secret()))
                log::warning("game services: the device key could not be kept; the next start signs in as a new player");
            // Has to happen before signedInAs and drain, or an old save could go out as the new
            // player's. Unlocks still queued stay in the outbox, which is why their ids go back
            // into unlocked_ after it is cleared.
            store_.dropSaves();
            store_.forgetPages();
            store_.forgetUnlocked();
            unlocked_.clear();
            for (const auto& entry : store_.entries())
                if (entry.kind == OutboxKind::unlock) unlocked_.insert(entry.target);
            setCloudVersion(0);
            sentSaves_.clear();
            store_.eraseValue("cloud_sent");
            options_.secrets->erase(kRecoverySecret);
            recoveryWaiting_ = false;
            const auto& s = *result->session;
            // The session's recovery code goes to the caller in the answer below; passing none
            // here keeps it from also being stored as waiting to be shown.
            signedInAs(s.playerId, s.token, s.expiresAt, s.displayName, {});
            if (done) done({AccountOutcome::done, s.recoveryCode, 0});
            drain();
        });
    });
}

// Hands the code out a single time: it is erased along with the read, so the caller has to show it
// or it is lost.
std::optional<std::string> OnlineGameServices::takeRecoveryCode() {
    if (!recoveryWaiting_) return std::nullopt;
    auto code = options_.secrets->read(kRecoverySecret);
    options_.secrets->erase(kRecoverySecret);
    recoveryWaiting_ = false;
    return code;
}

void OnlineGameServices::setCloudVersion(std::int64_t version) {
    cloudVersion_ = version;
    store_.setValue("cloud_version", std::to_string(version));
}

// Keeps the last kSentSavesKept different fingerprints, so a fifth pushes out the oldest. A bundle
// sent again is listed already and changes nothing.
void OnlineGameServices::rememberSentSave(const std::string& bundle) {
    const std::uint64_t fingerprint = saveFingerprint(bundle);
    if (std::find(sentSaves_.begin(), sentSaves_.end(), fingerprint) != sentSaves_.end()) return;
    sentSaves_.push_back(fingerprint);
    if (sentSaves_.size() > kSentSavesKept) sentSaves_.erase(sentSaves_.begin());
    std::string list;
    // Written as signed numbers, because the constructor reads them back with stoll, which cannot
    // take values from 2^63 up: 2^64 - 1 is kept as -1 and cast back to the same value.
    for (const auto f : sentSaves_) list += (list.empty() ? "" : ",") + std::to_string(static_cast<std::int64_t>(f));
    store_.setValue("cloud_sent", list);
}

bool OnlineGameServices::sentByThisDevice(const std::string& bundle) {
    const std::uint64_t fingerprint = saveFingerprint(bundle);
    return std::find(sentSaves_.begin(), sentSaves_.end(), fingerprint) != sentSaves_.end();
}

// The version given is set before the save is queued, because send reads cloudVersion_ when it
// builds the request. With replaces at 0 the known version stays. An empty bundle is ignored.
void OnlineGameServices::storeCloudSave(std::string bundle, std::int64_t replaces) {
    if (bundle.empty()) return;
    if (replaces > 0) setCloudVersion(replaces);
    if (store_.queueSave(bundle)) drain();
}

// Reads the newest save now or answers offline; the read itself is not queued. One that missed the
// server sets cloudReadMissed_, so that finishSignIn tells the handler after the next sign-in.
void OnlineGameServices::loadCloudSave(std::function<void(CloudOutcome, std::optional<CloudSave>)> done) {
    if (!done) return;
    if (state_ != State::signedIn || waiting()) {
        cloudReadMissed_ = true;
        post([done] { done(CloudOutcome::offline, std::nullopt); });
        return;
    }
    cloudReadMissed_ = false;
    worker_->submit([request = protocol::getSave(token_), alive = std::weak_ptr<int>(alive_), this, done](HttpTransport& transport) {
        auto response = std::make_shared<HttpResponse>(transport.send(request));
        return std::function<void()>([alive, this, response, done] {
            if (alive.expired()) return;
            if (protocol::errorCode(*response) == "no_save") return done(CloudOutcome::none, std::nullopt);
            auto save = protocol::cloudSaveOf(*response);
            if (!save) {
                log::warning("game services: the cloud save not read from " + serverName() + ": " + protocol::describe(*response));
                if (protocol::verdictOf(*response) == protocol::Verdict::retry) cloudReadMissed_ = true;
                return done(CloudOutcome::offline, std::nullopt);
            }
            save->known = save->version == cloudVersion_ || sentByThisDevice(save->bundle);
            // This device's own save whose answer was lost: the next write follows it.
            if (save->known && save->version > cloudVersion_) setCloudVersion(save->version);
            done(CloudOutcome::found, std::move(save));
        });
    });
}

// The next save then replaces this version, and a save queued from the game left behind does not
// go out over it.
void OnlineGameServices::adoptCloudSave(std::int64_t version) {
    setCloudVersion(version);
    store_.dropSaves();
}

void OnlineGameServices::setCloudSaveHandler(CloudSaveHandler* handler) {
    handler_ = handler;
    if (!handler_ || !pendingConflict_) return;
    // The conflict is handed over from the queue and not inside this call, so both are checked
    // again then: if the handler has been cleared meanwhile, the conflict goes on waiting.
    post([this] {
        if (!handler_ || !pendingConflict_) return;
        auto conflict = std::move(*pendingConflict_);
        pendingConflict_.reset();
        handler_->cloudSaveConflict(conflict.first, conflict.second);
    });
}

}  // namespace platform
