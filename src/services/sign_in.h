#pragma once
// What both sign-in forms do with the platform's answer, and the way into the
// game that the sign-in scene offers when sign-in fails.
#include <memory>
#include <string_view>

#include "platform/component.h"
#include "platform/ui_objects.h"

namespace services {

inline constexpr int kGameScene = 1;

// The scene objects a sign-in form reports to.
struct SignInScreen {
    platform::Label* mainText = nullptr;
    // Retry and play offline; shown only after a failed sign-in.
    platform::Panel* failureButtons = nullptr;
};

// Authenticates the local player through the active service. On success logs
// successLine and loads the game scene; on failure logs "Unable to sign in",
// shows the failure message and the way on, and stays. An answer that comes
// after its component is gone is dropped.
void authenticate(platform::Component& owner, const std::shared_ptr<bool>& alive, SignInScreen screen,
                  std::string_view successLine);

// Clears the failure message before another try.
void clearFailure(SignInScreen screen);

// Loads the game scene without a signed-in player.
void playOffline(platform::Component& owner);

}  // namespace services
