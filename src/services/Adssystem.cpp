/*
 * Plays rewarded adverts and grants what they earn. start() registers with the advert service;
 * PlayRewardedVideoAd() mutes the music and shows a placement; onAdvertEnded() receives the
 * result, grants the reward if the advert finished, and unmutes. advertShowing_ covers the time in
 * between, so the destructor knows whether the music is still muted on its account.
 */
#include "services/Adssystem.h"

#include "bank/Bankupgrade.h"
#include "items/ClosedBetaEvent.h"
#include "platform/debug_log.h"
#include "platform/settings.h"
#include "services/MusicScript.h"

namespace {
platform::Text gameIdSetting(const char* key) {
    auto id = platform::settings().text(key);
    if (!id || id->empty()) platform::log::warning(std::string("Adssystem: setting ") + key + " is missing");
    return id;
}

// An unset placement matches no name, not even an empty one.
bool same(const std::string& name, const platform::Text& placement) { return placement && name == *placement; }

// The shared player; before a music component has shared it, the platform's
// own, which is the same player.
void setMuted(bool muted) {
    platform::MusicPlayer& player = MusicScript::Audioplayer ? *MusicScript::Audioplayer : platform::musicPlayer();
    player.setMute(muted);
}
}  // namespace

Adssystem::Adssystem()
    : playStoreID(gameIdSetting("advert_game_id_playstore")), appStoreID(gameIdSetting("advert_game_id_appstore")) {}

Adssystem::~Adssystem() {
    // A callback still on its way must not reach a component that is gone.
    if (service_ != nullptr && &platform::advertService() == service_) service_->removeListener(*this);
    // Its end will not reach this component any more: the music comes back now.
    if (advertShowing_) setMuted(false);
}

void Adssystem::describe(platform::Describer<Adssystem>& d) {
    d.field("playStoreID", &Adssystem::playStoreID);
    d.field("appStoreID", &Adssystem::appStoreID);
    d.field("rewardvideo", &Adssystem::rewardvideo);
    d.field("Skip1", &Adssystem::Skip1);
    d.field("Skip2", &Adssystem::Skip2);
    d.field("Skip3", &Adssystem::Skip3);
    d.field("CB", &Adssystem::CB);
    d.field("isTargetPlaystore", &Adssystem::isTargetPlaystore);
    d.field("isTestAd", &Adssystem::isTestAd);
    d.operation("PlayRewardedVideoAd", &Adssystem::PlayRewardedVideoAd);
}

void Adssystem::start() {
    service_ = &platform::advertService();
    // Registered before initialise(), so that a callback made during initialisation already finds
    // this listener.
    service_->addListener(*this);
    const platform::Text& gameId = isTargetPlaystore ? playStoreID : appStoreID;
    service_->initialise(gameId.value_or(""), isTestAd);
}

void Adssystem::PlayRewardedVideoAd(const std::string& Welchewerbung) {
    // Only names held by these four fields are played; any other name is ignored.
    for (const platform::Text* placement : {&rewardvideo, &Skip1, &Skip2, &Skip3}) {
        if (!same(Welchewerbung, *placement)) continue;
        platform::AdvertService& service = platform::advertService();
        if (service.isReady(**placement)) {
            setMuted(true);
            // Set before show(), because an end reported from within that call clears the flag,
            // and setting it afterwards would leave it stuck at true.
            advertShowing_ = true;
            service.show(**placement);
        }
        // A matching placement ends the search even when no advert is ready; the press then
        // changes nothing and the music plays on.
        return;
    }
}

// Readiness is asked for at the press and muting happens before the show, so these three events
// need no handling.
void Adssystem::onAdvertReady(const std::string&) {}
void Adssystem::onAdvertError(const std::string&) {}
void Adssystem::onAdvertStarted(const std::string&) {}

void Adssystem::onAdvertEnded(const std::string& placement, platform::AdvertResult result) {
    advertShowing_ = false;
    switch (result) {
        case platform::AdvertResult::finished:
            // Only a finished advert earns something; skipped and failed ones just bring the music
            // back.
            grantReward(placement);
            setMuted(false);
            break;
        case platform::AdvertResult::failed:
        case platform::AdvertResult::skipped: setMuted(false); break;
    }
}

// Compares with fixed names, not with the fields used for playing, so a placement renamed in the
// scene needs the same name here to earn its reward.
void Adssystem::grantReward(const std::string& placement) {
    if (placement == "rewardedVideo") {
        platform::log::info("Reward the player");
        Bankupgrade::BankupgradeAD();
    } else if (placement == "EventSkip1") {
        platform::log::info("Reward the player");
        if (CB) CB->NOADErsterreward();
    } else if (placement == "EventSkip2") {
        platform::log::info("Reward the player");
        if (CB) CB->NOADZweiterreward();
    } else if (placement == "EventSkip3") {
        platform::log::info("Reward the player");
        if (CB) CB->NOADDritterreward();
    }
}
