#pragma once
// Sign-in component of the sign-in scene (the form that keeps its client): the
// first start in a process sets the client up, every start authenticates.
#include <memory>

#include "platform/component_type.h"
#include "platform/game_services/game_services.h"

class GPGSAuthentication final : public platform::Component {
public:
    // The activated client, kept for the whole process.
    static inline ::platform::GameServices* platform = nullptr;

    ::platform::Label* mainText = nullptr;
    // Retry and play offline, shown after a failed sign-in.
    ::platform::Panel* failureButtons = nullptr;

    static void describe(::platform::Describer<GPGSAuthentication>& d);
    void start() override;

    // Signs in again after a failure.
    void retry();
    // Goes into the game without a signed-in player.
    void playOffline();

private:
    void signIn();

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
