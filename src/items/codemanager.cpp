#include "items/codemanager.h"

#include "core/Stats.h"
#include "core/saturating.h"
#include "items/cash_rewards.h"
#include "platform/debug_log.h"
#include "platform/settings.h"
#include "services/PlayGamesController.h"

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
void codemanager::klick() {
    if (matches(quirl_) && Quirlerstmal) {
        platform::log::info("Geheimcode eingelöst");
        Quirlerstmal = false;
    }
    if (matches(greetingbag_) && Greetingbagerstmal) {
        core::addSaturating(Stats::Geld, items::kGreetingbagCash);
        Greetingbagerstmal = false;
    }
    // The flag goes whether or not the service takes the unlock (signed out, say).
    if (matches(murmel_) && Murmelerstmal) {
        PlayGamesController::GetAchievment(achievement_);
        Murmelerstmal = false;
    }
}

// Whole, ordinal and case-sensitive; no trimming.
bool codemanager::matches(const std::string& code) const { return !code.empty() && Code == code; }
