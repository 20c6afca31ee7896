#include "items/codemanager.h"

#include "core/Stats.h"
#include "core/saturating.h"
#include "items/cash_rewards.h"
#include "platform/debug_log.h"
#include "platform/settings.h"
#include "platform/toasts.h"
#include "services/PlayGamesController.h"
#include "services/achievement_notice.h"

namespace {

// A missing setting leaves its code unusable rather than letting an empty field redeem it.
std::string setting(const char* key, const char* consequence) {
    auto value = platform::settings().text(key);
    if (!value || value->empty()) {
        platform::log::warning(std::string("setting \"") + key + "\" is missing in settings.json; " + consequence);
        return {};
    }
    return *value;
}

}  // namespace

void codemanager::describe(platform::Describer<codemanager>& d) {
    d.value("Quirlerstmal", &Quirlerstmal);
    d.value("Greetingbagerstmal", &Greetingbagerstmal);
    d.value("Murmelerstmal", &Murmelerstmal);
    d.field("Codefeld", &codemanager::Codefeld);
    d.field("Code", &codemanager::Code);
    d.operation("klick", &codemanager::klick);
}

void codemanager::awake() {
    quirl_ = setting("code_quirl", "that code cannot be redeemed");
    greetingbag_ = setting("code_greetingbag", "that code cannot be redeemed");
    murmel_ = setting("code_murmel", "that code cannot be redeemed");
    achievement_ = setting("achievement_code", "the code achievement cannot be unlocked");
}

void codemanager::update() {
    if (Codefeld) Code = Codefeld->text();
}

// Three independent tests; each code works once, the field stays as typed.
// The player is told which way it went: accepted (and what it gave), already
// used, or no code at all.
void codemanager::klick() {
    const bool known = matches(quirl_) || matches(greetingbag_) || matches(murmel_);
    bool accepted = false;
    if (matches(quirl_) && Quirlerstmal) {
        platform::log::info("Geheimcode eingelöst");
        Quirlerstmal = false;
        platform::toast(platform::ToastKind::success, "toast.code_accepted", {}, "icon_codes");
        accepted = true;
    }
    if (matches(greetingbag_) && Greetingbagerstmal) {
        core::addSaturating(Stats::Geld, items::kGreetingbagCash);
        Greetingbagerstmal = false;
        platform::toast(platform::ToastKind::success, "toast.code_cash", {items::kGreetingbagCash}, "icon_codes");
        accepted = true;
    }
    // The flag goes whether or not the service takes the unlock (signed out, say).
    if (matches(murmel_) && Murmelerstmal) {
        services::requestAchievement(achievement_, platform::TextArg::key("achievements.code"));
        Murmelerstmal = false;
        platform::toast(platform::ToastKind::success, "toast.code_accepted", {}, "icon_codes");
        accepted = true;
    }
    if (accepted) return;
    if (known) platform::toast(platform::ToastKind::refused, "toast.code_used", {}, "icon_codes");
    else if (Code.value_or("").empty()) platform::toast(platform::ToastKind::refused, "toast.code_empty", {}, "icon_codes");
    else platform::toast(platform::ToastKind::refused, "toast.code_refused", {}, "icon_codes");
}

// Whole, ordinal and case-sensitive; no trimming.
bool codemanager::matches(const std::string& code) const { return !code.empty() && Code == code; }
