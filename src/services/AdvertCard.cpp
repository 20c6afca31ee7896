/*
 * Shows one house advert over the game and hands the skip press back to the service that opened
 * it. The service drives the card through open, showSecondsLeft and close, and service_ is set
 * only between open and close, so a skip outside that time does nothing.
 */
#include "services/AdvertCard.h"

#include <string>
#include <utility>

#include "platform/ui_handles.h"

AdvertCard::~AdvertCard() {
    platform::clearHouseAdvertView(this);
    // std::exchange empties service_ before abandon runs, so a skip that reaches the card from
    // inside that call finds no service.
    if (service_ != nullptr) std::exchange(service_, nullptr)->abandon();
}

void AdvertCard::describe(platform::Describer<AdvertCard>& d) {
    d.field("creatives", &AdvertCard::creatives);
    d.field("countdown", &AdvertCard::countdown);
    d.field("rewards", &AdvertCard::rewards);
    d.operation("skip", &AdvertCard::skip);
}

void AdvertCard::awake() {
    creatives_.clear();
    if (creatives)
        for (const auto& child : creatives->children()) creatives_.push_back(child.get());
    // The card of the newest scene is the one adverts show on.
    platform::setHouseAdvertView(this);
}

void AdvertCard::skip() {
    if (service_ != nullptr) service_->skip();
}

void AdvertCard::open(platform::HouseAdvertService& service, int creative, int secondsLeft) {
    service_ = &service;
    // An index that matches no child, such as -1, leaves every advert hidden.
    for (std::size_t i = 0; i < creatives_.size(); ++i) creatives_[i]->setShown(static_cast<int>(i) == creative);
    const std::string placement = service.showing().value_or("");
    if (rewards)
        for (const auto& child : rewards->children()) child->setShown(child->name() == placement);
    showSecondsLeft(secondsLeft);
    object().show();
}

void AdvertCard::showSecondsLeft(int secondsLeft) { platform::setText(countdown, std::to_string(secondsLeft) + " s"); }

void AdvertCard::close() {
    service_ = nullptr;
    object().hide();
}
