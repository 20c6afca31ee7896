#pragma once
// The cloud save of the game scene, when the game services keep the player on
// a server: after each autosave the whole-save bundle goes to the cloud (see
// sendToCloud), a start finds out whether another device saved since and then
// offers to continue from that save, and when two devices wrote in between the
// save with the most progress is kept (the other stays restorable: the
// server keeps older versions, the game keeps its own as a backup).
//
// Scene data (on Canvas/Systeme, its sheet over the whole game):
//   {"type": "CloudSave", "fields": {"saver": "Canvas/Systeme", "offer": "Canvas/Cloudstand", ...}}
#include <cstdint>
#include <optional>
#include <string>

#include "persistence/save_bundle.h"
#include "persistence/savesystem.h"
#include "platform/component_type.h"
#include "platform/game_services/game_services.h"

class CloudSave final : public platform::Component, public platform::CloudSaveHandler {
public:
    savesystem* saver = nullptr;
    // The question whether to continue from the newer cloud save, with both games.
    platform::Panel* offer = nullptr;
    platform::Label* cloudDate = nullptr;
    platform::Label* cloudLevel = nullptr;
    platform::Label* cloudCash = nullptr;
    platform::Label* hereDate = nullptr;
    platform::Label* hereLevel = nullptr;
    platform::Label* hereCash = nullptr;

    ~CloudSave() override;
    static void describe(platform::Describer<CloudSave>& d);
    void start() override;

    // Asks the cloud whether another device saved since, and offers its save if so.
    void check();
    // Continues from the cloud save: this game is kept as a backup.
    void continueFromCloud();
    // Keeps this game: it replaces the cloud save at once (that one stays restorable on the server).
    void keepThisGame();

    void cloudSaveConflict(const std::string& mine, const platform::CloudSave& theirs) override;
    // A game started without the server asks once it is signed in, as a start would.
    void cloudSaveReachable() override { check(); }

private:
    void continueFrom(const persistence::SaveBundle& bundle, std::int64_t version);
    void showOffer(const persistence::SaveBundle& bundle);

    struct Offered {
        persistence::SaveBundle bundle;
        std::int64_t version = 0;
    };
    std::optional<Offered> offered_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

namespace persistence {
// The autosave's values, once they are in place: written as a bundle (on the
// calling thread, the save worker's) and handed to the game services on the
// main thread, while a scene's cloud save asks for it (and no offer waits).
void sendToCloud(const std::vector<SavedValue>& values, std::int64_t savedAt);
}  // namespace persistence
