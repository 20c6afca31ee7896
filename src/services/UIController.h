#pragma once
// The leaderboard buttons and the cash achievements: each frame the cash at
// or above 500 (and 1,000,000) asks for its achievement again; the service
// keeps an unlock once.
#include <string>

#include "platform/component_type.h"

class UIController final : public platform::Component {
public:
    static void describe(platform::Describer<UIController>& d);
    void awake() override;
    void update() override;

    void OnButtonPostToleaderboard();
    void OnButtonShowLeaderboard();

private:
    // Read from the settings once, when the scene loads.
    std::string cash500_;
    std::string cash1000000_;
};
