#pragma once
// The name the player goes by on the leaderboard, typed on the settings
// screen and kept in the save. An empty name shows as "Player" and the save's
// own short number, never the system's user name: what the leaderboard shows
// is the player's choice.
//
// Scene data (on an object that stays active, its fields on the settings screen):
//   {"type": "PlayerName", "fields": {"Nameeingabe": "..."}}
#include <cstdint>
#include <string>

#include "platform/component_type.h"

class PlayerName final : public platform::Component {
public:
    // Saved as "Spielername.txt": the name as typed; empty until the player types one.
    static inline platform::Text Spielername = std::string();
    // Saved as "Spielernummer.txt": drawn once (1000 to 9999) for the empty name; 0 until then.
    static inline std::int32_t Spielernummer = 0;

    static constexpr int kLongestName = 20;

    // The field the player types into; shows the name for the empty one as its hint.
    platform::InputField* Nameeingabe = nullptr;

    static void describe(platform::Describer<PlayerName>& d);
    void start() override;
    void update() override;

    // The typed name without blanks at its ends or control characters, or
    // "Player" and the number for an empty one.
    static std::string shownName();
    // Draws the number when the save has none yet.
    static void ensureNumber();
    // A name typed, or a number drawn, so that shownName() draws nothing.
    static bool hasName();

private:
    void tellGameServices();

    std::string told_;
    // The shown name, worked out again only when the name or number changes.
    std::string shown_;
    platform::Text shownFor_;
    std::int32_t shownNumber_ = 0;
    bool shownValid_ = false;
    // Frames left before a name being typed goes to the game services (a rename
    // writes to their database, which a keystroke each would do needlessly).
    int settleFrames_ = 0;
    static constexpr int kSettleFrames = 45;
};
