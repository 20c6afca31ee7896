/*
 * Signs the player in at scene start and on retry, and offers the game's calls for posting a
 * score, opening the leaderboard and unlocking an achievement. Each of those three stops with a
 * warning when its identifier is empty, before it reaches the game services.
 */
#include "services/PlayGamesController.h"

#include <functional>

#include "platform/debug_log.h"
#include "platform/game_services/game_services.h"
#include "services/GPGSIds.h"
#include "services/sign_in.h"

void PlayGamesController::describe(platform::Describer<PlayGamesController>& d) {
    d.field("mainText", &PlayGamesController::mainText);
    d.field("failureButtons", &PlayGamesController::failureButtons);
    d.operation("retry", &PlayGamesController::retry);
    d.operation("playOffline", &PlayGamesController::playOffline);
}

void PlayGamesController::start() { signIn(); }

void PlayGamesController::signIn() {
    // This form keeps nothing: every start sets the client up again, without its debug log.
    platform::gameServices().activate({});
    services::authenticate(*this, alive_, {mainText, failureButtons}, "Eingeloggt in Google Play Games");
}

void PlayGamesController::retry() {
    // The old failure goes first, so that it cannot hide the result of the new attempt.
    services::clearFailure({mainText, failureButtons});
    signIn();
}

void PlayGamesController::playOffline() { services::playOffline(*this); }

namespace {
// One answer for every post of the process.
const std::function<void(bool)>& postAnswer() {
    // Static, so the returned reference stays valid, and without captures, so an answer that
    // arrives late depends on no component.
    static const std::function<void(bool)> answer = [](bool accepted) {
        if (accepted) platform::log::info("Posted new score to leaderboard");
        else platform::log::error("Unable to post new score to leaderboard");
    };
    return answer;
}
}  // namespace

void PlayGamesController::PostToLeaderboard(std::int64_t newScore) {
    const std::string board = GPGSIds::leaderboard_most_money();
    if (board.empty()) {
        platform::log::warning("no leaderboard identifier set; nothing posted");
        // Goes through the same answer as a real post, so a missing identifier logs the warning
        // above and then the general error.
        postAnswer()(false);
        return;
    }
    platform::gameServices().reportScore(newScore, board, postAnswer());
}

void PlayGamesController::ShowLeaderboardUI() {
    const std::string board = GPGSIds::leaderboard_most_money();
    if (board.empty()) {
        platform::log::warning("no leaderboard identifier set; no leaderboard to show");
        return;
    }
    platform::gameServices().showLeaderboard(board);
}

// ID is passed on as it stands, so the caller must give the platform's identifier, not the name of
// the setting that holds it.
void PlayGamesController::GetAchievment(const std::string& ID) {
    // An empty identifier means the setting is missing; the service would refuse it anyway.
    if (ID.empty()) {
        platform::log::warning("no achievement identifier set; nothing unlocked");
        return;
    }
    platform::gameServices().unlockAchievement(ID);
}
