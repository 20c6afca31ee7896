#pragma once
// Rewarded adverts: a bank upgrade or an event reward for an advert watched to
// the end. Connects to the advertising service when it starts, mutes the music
// while an advert plays and grants the placement's reward when the service
// reports it finished.
#include <string>

#include "platform/advert_service.h"
#include "platform/component_type.h"

class ClosedBetaEvent;

class Adssystem final : public platform::Component, public platform::AdvertListener {
public:
    // The game's identifiers at the advertising service, from the settings.
    platform::Text playStoreID;
    platform::Text appStoreID;
    platform::Text rewardvideo = "rewardedVideo";
    platform::Text Skip1 = "EventSkip1";
    platform::Text Skip2 = "EventSkip2";
    platform::Text Skip3 = "EventSkip3";
    ClosedBetaEvent* CB = nullptr;
    bool isTargetPlaystore = false;
    bool isTestAd = false;

    Adssystem();
    ~Adssystem() override;
    static void describe(platform::Describer<Adssystem>& d);
    void start() override;

    // Bound to the advert buttons with the button's placement.
    void PlayRewardedVideoAd(const std::string& Welchewerbung);

    void onAdvertReady(const std::string& placement) override;
    void onAdvertError(const std::string& message) override;
    void onAdvertStarted(const std::string& placement) override;
    void onAdvertEnded(const std::string& placement, platform::AdvertResult result) override;

private:
    void grantReward(const std::string& placement);
    // The service this component listens to, so it leaves the same one.
    platform::AdvertService* service_ = nullptr;
    // An advert it showed has not ended: should the component go first (the
    // scene changes), the music it muted comes back with it.
    bool advertShowing_ = false;
};
