#pragma once
// Null-safe changes of referenced UI objects: a reference the scene leaves
// unset does nothing instead of crashing (the shipped scenes are checked by a
// test to set every reference).
#include <string>

#include "platform/ui_objects.h"

namespace platform {

inline void show(SceneObject* object) {
    if (object) object->show();
}
inline void hide(SceneObject* object) {
    if (object) object->hide();
}
inline void setShown(SceneObject* object, bool shown) {
    if (object) object->setShown(shown);
}
inline bool isShown(const SceneObject* object) { return object && object->shown(); }
inline void setPressable(Button* button, bool pressable) {
    if (button) button->setPressable(pressable);
}
inline void setText(Label* label, std::string text) {
    if (label) label->setText(std::move(text));
}

}  // namespace platform
