#pragma once
// The online game services: the player kept on a pfand-services server
// (server/API.md) at the address of the setting game_services_url.
//
// - Identity: an Ed25519 key pair made once per installation signs a server
//   challenge; the session token it gets is kept with the secret key in the
//   secret store (never logged, never in the clear). A link code joins a second
//   device to the player, a recovery code brings the player back.
// - Threads: requests go out on one worker thread (request_worker.h); every
//   answer runs on the main thread, never inside the call that caused it.
// - Outbox: score posts, unlocks, cloud saves and a new name go into the outbox
//   of the provider's database first (outbox.h) and leave it, in order, once the
//   server has acknowledged them, so that what was done offline is sent when the
//   server is back. Posts carry an idempotency key, kept with the post, so a post
//   sent again after a lost answer is counted once. A failed send waits, doubling
//   (1 s up to 2 minutes) with jitter, and never less than the server's
//   Retry-After. Reads (leaderboards, achievements, the cloud save) are never
//   sent again later: a leaderboard that cannot be read shows the page kept from
//   the last time, saying so.
// - Cloud save: a write names the version it replaces; when another device wrote
//   in between, the game's CloudSaveHandler decides (the most progress wins).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/game_services/device_key.h"
#include "platform/game_services/game_services.h"
#include "platform/game_services/http_transport.h"
#include "platform/game_services/outbox.h"
#include "platform/game_services/request_worker.h"
#include "platform/game_services/secret_store.h"

namespace platform {

struct SignInOutcome;

class OnlineGameServices final : public GameServices {
public:
    struct Options {
        ServerAddress server;
        std::filesystem::path databaseFile;
        // The display name of a new player ("" lets the server choose one).
        std::string playerName;
        std::unique_ptr<HttpTransport> transport;
        std::shared_ptr<SecretStore> secrets;
        // Uniform in [0, 1): the jitter of the waits; the system's random source unless a test sets it.
        std::function<double()> jitter;
    };

    explicit OnlineGameServices(Options options);
    ~OnlineGameServices() override;

    GameServices& activate(const GameServicesConfig& config) override;
    void authenticate(std::function<void(bool signedIn)> done) override;
    void reportScore(std::int64_t score, const std::string& leaderboardId, std::function<void(bool accepted)> done) override;
    using GameServices::showLeaderboard;
    void showLeaderboard(const std::string& leaderboardId, LeaderboardPeriod period) override;
    void unlockAchievement(const std::string& achievementId) override;
    void loadAchievements(const std::vector<std::string>& achievementIds,
                          std::function<void(std::optional<std::vector<AchievementState>>)> done) override;
    void setPlayerName(const std::string& name) override;
    std::string describeState() const override;

    AccountState account() const override;
    void makeLinkCode(std::function<void(AccountAnswer)> done) override;
    void makeRecoveryCode(std::function<void(AccountAnswer)> done) override;
    void joinWithCode(CodeKind kind, const std::string& code, std::function<void(AccountAnswer)> done) override;
    std::optional<std::string> takeRecoveryCode() override;

    void storeCloudSave(std::string bundle, std::int64_t replaces = 0) override;
    void loadCloudSave(std::function<void(CloudOutcome, std::optional<CloudSave>)> done) override;
    void adoptCloudSave(std::int64_t version) override;
    void setCloudSaveHandler(CloudSaveHandler* handler) override;

    bool signedIn() const { return state_ == State::signedIn; }
    std::size_t queued() { return store_.count(); }

    // The longest wait between two tries, and the first one.
    static constexpr double kFirstWaitSeconds = 1;
    static constexpr double kLongestWaitSeconds = 120;

private:
    enum class State { signedOut, signingIn, signedIn };

    bool ensureKey();
    void beginSignIn(std::function<void(bool)> then);
    bool readyForAccountRequest(std::function<void(AccountAnswer)>& done,
                                void (OnlineGameServices::*ask)(std::function<void(AccountAnswer)>));
    void finishSignIn(const SignInOutcome& result);
    void signedInAs(const std::string& playerId, const std::string& token, std::int64_t expiresAt,
                    const std::string& displayName, const std::string& recoveryCode);
    void drain();
    void send(const OutboxEntry& entry);
    void finishEntry(const OutboxEntry& entry, const HttpResponse& response, const std::optional<CloudSave>& current);
    void entryAcknowledged(const OutboxEntry& entry, const HttpResponse& response);
    void cloudConflict(const OutboxEntry& entry, const std::optional<CloudSave>& current);
    // A try that failed: wait longer (and at least the server's Retry-After) before the next.
    void failedTry(const HttpResponse& response);
    void scheduleRetry();
    bool waiting() const;
    double backoffSeconds();
    void failPendingScores();
    void answerScore(std::int64_t id, bool accepted);
    void showKeptPage(const std::string& board, LeaderboardPeriod period, bool unreachable);
    void rememberSentSave(const std::string& bundle);
    bool sentByThisDevice(const std::string& bundle);
    void setCloudVersion(std::int64_t version);
    void post(std::function<void()> action);
    std::string serverName() const;

    Options options_;
    mutable OnlineStore store_;  // read by describeState as well
    std::unique_ptr<RequestWorker> worker_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    std::optional<DeviceKey> key_;
    std::string token_;
    std::string playerId_;
    std::string displayName_;
    bool recoveryWaiting_ = false;
    State state_ = State::signedOut;
    std::vector<std::function<void(bool)>> signInWaiters_;
    int signInsForToken_ = 0;  // sign-ins since the last accepted request: a token refused right away is not a loop

    bool sending_ = false;
    bool retryScheduled_ = false;
    int failures_ = 0;
    Duration notBefore_{0};        // no request before this time of the main thread's clock
    Duration retryAfterUntil_{0};  // what the server's Retry-After asked for
    bool offlineStretch_ = false;  // a try failed since the outbox was last empty
    std::size_t sentAfterOffline_ = 0;

    std::map<std::int64_t, std::function<void(bool)>> pendingScores_;
    // Confirmed or queued: repeated unlock requests every frame cost nothing.
    std::set<std::string, std::less<>> unlocked_;

    std::int64_t cloudVersion_ = 0;
    std::vector<std::uint64_t> sentSaves_;  // fingerprints of the last cloud saves sent
    CloudSaveHandler* handler_ = nullptr;
    bool cloudReadMissed_ = false;  // a cloud save read found no server: told to the handler at the next sign-in
    std::optional<std::pair<std::string, CloudSave>> pendingConflict_;
};

// The fingerprint of a cloud save, to tell this device's own (FNV-1a, 64 bits).
std::uint64_t saveFingerprint(std::string_view bundle);

// Whether the server would take name as a display name (server/API.md, the name
// rule): a name it would refuse is not sent, and the server names the player.
bool acceptableDisplayName(std::string_view name);

}  // namespace platform
