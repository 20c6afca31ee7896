#pragma once
// The answer of the saved-game screen to an export, an import or a restore:
// one text of the player's language for what happened (each a panel of the
// scene, one shown at a time) and the details (the file, the fault) below it.
#include <string>

#include "persistence/save_bundle.h"
#include "platform/component_type.h"

class SaveGameMessage final : public platform::Component {
public:
    platform::Panel* exported = nullptr;      // the game was written to the file in details
    platform::Panel* cannotExport = nullptr;  // no file could be written
    platform::Panel* unreadable = nullptr;    // the file cannot be read
    platform::Panel* notABundle = nullptr;    // it is no saved game of pfand
    platform::Panel* newer = nullptr;         // of a newer version of the game
    platform::Panel* damaged = nullptr;       // cut short or changed
    platform::Panel* invalid = nullptr;       // values this game cannot take
    platform::Panel* notReplaced = nullptr;   // the game could not be replaced; nothing changed
    platform::Label* details = nullptr;

    enum class Outcome { exported, cannotExport, unreadable, notABundle, newer, damaged, invalid, notReplaced };

    static void describe(platform::Describer<SaveGameMessage>& d);
    void show(Outcome outcome, std::string detail);
    // The outcome of a bundle that could not be read.
    static Outcome outcomeOf(persistence::BundleFault fault);
};
