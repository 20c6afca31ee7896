#pragma once
// The scene keys the renderer reads besides layout and state, in one place.
#include "platform/ui_objects.h"

namespace desktop {

inline const std::string& styleName(const platform::SceneObject& object) { return object.style; }
inline bool isModal(const platform::SceneObject& object) { return object.modal; }

}  // namespace desktop
