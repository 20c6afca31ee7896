/*
 * Runs the online account sheet: open resets it, and each button sends a request to the game
 * services and writes the answer when its callback comes. Linking and recovering both end in
 * joined, which refreshes the status, the message and the recovery code and starts the cloud
 * check. Failed answers become a message through outcomeKey and say. Each callback first checks
 * alive_, since the screen may be gone by then.
 */
#include "services/OnlineAccountScreen.h"

#include <array>
#include <ctime>

#include "platform/debug_log.h"
#include "platform/localized_text.h"
#include "platform/toasts.h"
#include "platform/ui_handles.h"

namespace {
std::string clockTime(std::int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    ::localtime_r(&time, &local);
    std::array<char, 8> text{};
    std::strftime(text.data(), text.size(), "%H:%M", &local);
    return text.data();
}

// Callers rule out done before asking, so it is listed only to complete the switch. It shares the
// general failure text with failed and with any value outside the list.
const char* outcomeKey(platform::AccountOutcome outcome) {
    switch (outcome) {
        case platform::AccountOutcome::offline: return "online.offline";
        case platform::AccountOutcome::refused: return "online.code_refused";
        case platform::AccountOutcome::unavailable: return "online.unavailable";
        case platform::AccountOutcome::failed:
        case platform::AccountOutcome::done: break;
    }
    return "online.failed";
}
}  // namespace

void OnlineAccountScreen::describe(platform::Describer<OnlineAccountScreen>& d) {
    d.field("status", &OnlineAccountScreen::status);
    d.field("account", &OnlineAccountScreen::account);
    d.field("linkCode", &OnlineAccountScreen::linkCode);
    d.field("linkValid", &OnlineAccountScreen::linkValid);
    d.field("linkInput", &OnlineAccountScreen::linkInput);
    d.field("recoveryCode", &OnlineAccountScreen::recoveryCode);
    d.field("recoveryOnce", &OnlineAccountScreen::recoveryOnce);
    d.field("recoveryInput", &OnlineAccountScreen::recoveryInput);
    d.field("message", &OnlineAccountScreen::message);
    d.field("cloud", &OnlineAccountScreen::cloud);
    d.operation("open", &OnlineAccountScreen::open);
    d.operation("showLinkCode", &OnlineAccountScreen::showLinkCode);
    d.operation("linkThisDevice", &OnlineAccountScreen::linkThisDevice);
    d.operation("newRecoveryCode", &OnlineAccountScreen::newRecoveryCode);
    d.operation("recoverPlayer", &OnlineAccountScreen::recoverPlayer);
}

void OnlineAccountScreen::say(const std::string& key, platform::TextArgs args) {
    if (!message) return;
    message->setText(platform::localizedText(key, args));
    message->show();
}

void OnlineAccountScreen::showStatus() {
    const platform::AccountState state = platform::gameServices().account();
    // Comes before the check of status, so the account part is shown or hidden even on a sheet
    // without a status label.
    platform::setShown(account, state.online);
    if (!status) return;
    // The order matters: no online account first, then a signed-in player, then a known player who
    // is not signed in, and last no player at all.
    if (!state.online) status->setText(platform::localizedText("online.status_local"));
    else if (state.signedIn) status->setText(platform::localizedText("online.status_signed_in", {state.displayName, state.playerId}));
    else if (!state.playerId.empty())
        status->setText(platform::localizedText("online.status_offline_player", {state.displayName, state.playerId}));
    else status->setText(platform::localizedText("online.status_offline"));
}

// An empty code hides both the code and its note, so the same method shows a code and clears an
// old one.
void OnlineAccountScreen::showRecoveryCode(const std::string& code) {
    if (recoveryCode) recoveryCode->setText(code);
    platform::setShown(recoveryCode, !code.empty());
    platform::setShown(recoveryOnce, !code.empty());
}

void OnlineAccountScreen::open() {
    // Everything left from an earlier visit is cleared before takeRecoveryCode is asked; clearing
    // afterwards would wipe a code that cannot be fetched again.
    if (message) message->hide();
    if (linkCode) linkCode->setText("");
    platform::hide(linkValid);
    showRecoveryCode("");
    showStatus();
    // Shown this once: it is forgotten on the device as it is shown.
    if (auto code = platform::gameServices().takeRecoveryCode()) {
        showRecoveryCode(*code);
        say("online.recovery_new");
    }
    object().show();
}

void OnlineAccountScreen::showLinkCode() {
    if (message) message->hide();
    // The callback holds only a weak_ptr: a shared one would keep the flag alive itself, and
    // expired would never report that the screen is gone. Nothing may touch this before that
    // check.
    platform::gameServices().makeLinkCode([this, alive = std::weak_ptr<bool>(alive_)](platform::AccountAnswer answer) {
        if (alive.expired()) return;
        if (answer.outcome != platform::AccountOutcome::done) return say(outcomeKey(answer.outcome));
        if (linkCode) linkCode->setText(answer.code);
        if (linkValid) {
            linkValid->setText(platform::localizedText("online.link_valid", {clockTime(answer.expiresAt)}));
            linkValid->show();
        }
    });
}

// Common end of linking and recovering. A failure changes only the message, leaving the status and
// any code on the sheet as they were.
void OnlineAccountScreen::joined(const platform::AccountAnswer& answer, const char* doneKey) {
    if (answer.outcome != platform::AccountOutcome::done) return say(outcomeKey(answer.outcome));
    showStatus();
    // Read after the join, because the device may now belong to another player, whose name the
    // message and the toast must carry.
    const platform::AccountState state = platform::gameServices().account();
    say(doneKey, {state.displayName});
    platform::toast(platform::ToastKind::success, doneKey, {state.displayName});
    // A used recovery code is replaced by a new one: shown now, this once.
    showRecoveryCode(answer.code);
    // This device is now that player's: continue from its cloud save?
    if (cloud) cloud->check();
}

void OnlineAccountScreen::linkThisDevice() {
    if (message) message->hide();
    const std::string code = linkInput ? linkInput->text() : "";
    platform::gameServices().joinWithCode(platform::CodeKind::link, code,
                                          [this, alive = std::weak_ptr<bool>(alive_)](platform::AccountAnswer answer) {
                                              if (alive.expired()) return;
                                              // The typed code is removed only on success; after a
                                              // failure it stays in the field, so the player can
                                              // correct it and try again.
                                              if (answer.outcome == platform::AccountOutcome::done && linkInput) linkInput->setText("");
                                              joined(answer, "online.linked");
                                          });
}

// Takes the same path as linkThisDevice with the other kind of code, its own input field and its
// own success text.
void OnlineAccountScreen::recoverPlayer() {
    if (message) message->hide();
    // Without an input field the request still goes out, with an empty code.
    const std::string code = recoveryInput ? recoveryInput->text() : "";
    platform::gameServices().joinWithCode(platform::CodeKind::recovery, code,
                                          [this, alive = std::weak_ptr<bool>(alive_)](platform::AccountAnswer answer) {
                                              if (alive.expired()) return;
                                              if (answer.outcome == platform::AccountOutcome::done && recoveryInput)
                                                  recoveryInput->setText("");
                                              joined(answer, "online.recovered");
                                          });
}

void OnlineAccountScreen::newRecoveryCode() {
    if (message) message->hide();
    platform::gameServices().makeRecoveryCode([this, alive = std::weak_ptr<bool>(alive_)](platform::AccountAnswer answer) {
        if (alive.expired()) return;
        // A failed request leaves a recovery code that is already on the sheet in place.
        if (answer.outcome != platform::AccountOutcome::done) return say(outcomeKey(answer.outcome));
        showRecoveryCode(answer.code);
        say("online.recovery_new");
    });
}
