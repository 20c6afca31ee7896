#pragma once
// The online account's sheet, opened from the settings: who the player is on
// the server, a link code for a second device (shown here, typed there), the
// recovery code (shown once, when the player was made or a new one is asked
// for) and the way back with one after a reinstall. A device that joins
// another player asks the cloud save at once whether to continue from it.
// Without an online account (game_services_url empty) it says so.
#include <memory>
#include <string>

#include "persistence/CloudSave.h"
#include "platform/component_type.h"
#include "platform/game_services/game_services.h"

class OnlineAccountScreen final : public platform::Component {
public:
    platform::Label* status = nullptr;
    // The part that needs an online account.
    platform::Panel* account = nullptr;
    platform::Label* linkCode = nullptr;
    platform::Label* linkValid = nullptr;
    platform::InputField* linkInput = nullptr;
    platform::Label* recoveryCode = nullptr;
    platform::Panel* recoveryOnce = nullptr;
    platform::InputField* recoveryInput = nullptr;
    platform::Label* message = nullptr;
    CloudSave* cloud = nullptr;

    static void describe(platform::Describer<OnlineAccountScreen>& d);

    void open();
    void showLinkCode();
    void linkThisDevice();
    void newRecoveryCode();
    void recoverPlayer();

private:
    void showStatus();
    void say(const std::string& key, platform::TextArgs args = {});
    void showRecoveryCode(const std::string& code);
    void joined(const platform::AccountAnswer& answer, const char* doneKey);

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
