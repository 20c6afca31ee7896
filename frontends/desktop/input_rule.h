#pragma once
// Which objects the player's pointer and keyboard may reach. The window and
// the text runner share one rule; until the platform's own lands, it is the
// rule the runner's press applies: shown with every parent, and pressable for
// buttons.
#include "platform/ui_objects.h"

namespace desktop {

inline bool acceptsInput(const platform::SceneObject& object) {
    if (!object.active()) return false;
    if (object.kind() == platform::ObjectKind::button) return static_cast<const platform::Button&>(object).pressable();
    return true;
}

// Scene keys the loader adds; read through here so the renderer has one place to change.
inline const std::string& styleName(const platform::SceneObject& object) { return object.style; }
inline bool isModal(const platform::SceneObject& object) { return object.modal; }

}  // namespace desktop
