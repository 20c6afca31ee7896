/*
 * Shows the one panel that matches an outcome, with the details below it, and translates the
 * faults of reading a bundle into such outcomes. A caller with an unreadable bundle passes its
 * fault through outcomeOf and hands the result to show.
 */
#include "persistence/SaveGameMessage.h"

#include <array>

#include "platform/ui_handles.h"

void SaveGameMessage::describe(platform::Describer<SaveGameMessage>& d) {
    d.field("exported", &SaveGameMessage::exported);
    d.field("cannotExport", &SaveGameMessage::cannotExport);
    d.field("unreadable", &SaveGameMessage::unreadable);
    d.field("notABundle", &SaveGameMessage::notABundle);
    d.field("newer", &SaveGameMessage::newer);
    d.field("damaged", &SaveGameMessage::damaged);
    d.field("invalid", &SaveGameMessage::invalid);
    d.field("notReplaced", &SaveGameMessage::notReplaced);
    d.field("details", &SaveGameMessage::details);
}

void SaveGameMessage::show(Outcome outcome, std::string detail) {
    // The order must be that of the Outcome enum, because the loop compares positions with its
    // value: Outcome::newer is 4 and texts[4] is the newer panel. A new outcome needs its place in
    // both. Panels the scene leaves unset are skipped.
    const std::array<platform::Panel*, 8> texts{exported, cannotExport, unreadable, notABundle, newer, damaged, invalid, notReplaced};
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (texts[i]) texts[i]->setShown(i == static_cast<std::size_t>(outcome));
    platform::setText(details, std::move(detail));
    object().show();
}

SaveGameMessage::Outcome SaveGameMessage::outcomeOf(persistence::BundleFault fault) {
    switch (fault) {
        case persistence::BundleFault::unreadable: return Outcome::unreadable;
        case persistence::BundleFault::notABundle: return Outcome::notABundle;
        case persistence::BundleFault::newer: return Outcome::newer;
        case persistence::BundleFault::invalid: return Outcome::invalid;
        // Takes the damaged fault and every other one without a case above.
        default: return Outcome::damaged;
    }
}
