#pragma once
// The house advert service's full-screen card (Canvas/Werbung): one of the
// game's own adverts for its features, a countdown and a skip button. The
// card sits above every screen and takes all input while it is up.
//
// Each child of `creatives` is one advert (a picture with a headline and a
// line, captions from the language tables); the service picks which one shows.
#include <vector>

#include "platform/component_type.h"
#include "platform/house_adverts.h"

class AdvertCard final : public platform::Component, public platform::HouseAdvertView {
public:
    platform::Panel* creatives = nullptr;
    platform::Label* countdown = nullptr;  // the seconds left
    // What the advert gives when watched: a child per placement, named after it;
    // the one of the advert showing is shown.
    platform::Panel* rewards = nullptr;

    ~AdvertCard() override;
    static void describe(platform::Describer<AdvertCard>& d);
    void awake() override;

    // Bound to the skip button.
    void skip();

    int creativeCount() const override { return static_cast<int>(creatives_.size()); }
    void open(platform::HouseAdvertService& service, int creative, int secondsLeft) override;
    void showSecondsLeft(int secondsLeft) override;
    void close() override;

private:
    std::vector<platform::SceneObject*> creatives_;
    platform::HouseAdvertService* service_ = nullptr;
};
