/*
 * Runs a sign-in and routes its answer: success leads to the game scene, failure to the message
 * and buttons on the sign-in screen. Playing offline takes the same route through loadGameScene().
 */
#include "services/sign_in.h"

#include <string>

#include "platform/debug_log.h"
#include "platform/frame_loop.h"
#include "platform/game_services/game_services.h"

namespace services {

namespace {
// Without a frame loop nothing is requested.
void loadGameScene(platform::Component& owner) {
    // Between frames, so the sign-in scene finishes the frame it is in.
    if (platform::FrameLoop* loop = owner.loop()) loop->requestScene(kGameScene);
}
}  // namespace

void authenticate(platform::Component& owner, const std::shared_ptr<bool>& alive, SignInScreen screen,
                  std::string_view successLine) {
    // The answer may come after this call returns, so the line is copied out of its view, and the
    // weak pointer doesn't keep the token alive.
    platform::gameServices().authenticate(
        [&owner, alive = std::weak_ptr<bool>(alive), screen, line = std::string(successLine)](bool signedIn) {
            // Has to come before any use of owner, a reference that dangles once the component is
            // gone.
            if (alive.expired()) return;
            if (signedIn) {
                platform::log::info(line);
                loadGameScene(owner);
                return;
            }
            platform::log::error("Unable to sign in");
            if (screen.mainText) screen.mainText->setText("Could not login. Turn on Internet?");
            if (screen.failureButtons) screen.failureButtons->show();
        });
}

void clearFailure(SignInScreen screen) {
    if (screen.mainText) screen.mainText->setText("");
    if (screen.failureButtons) screen.failureButtons->hide();
}

void playOffline(platform::Component& owner) {
    platform::log::info("Playing offline");
    loadGameScene(owner);
}

}  // namespace services
