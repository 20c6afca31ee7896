#pragma once
// The one rule for whether a scene object takes a player's input (a press, a
// slide, typing). Every front end asks here, so a hidden screen or a screen
// behind a dialog behaves the same in the text runner and on the desktop.
//
// An object takes input when it is active, a button is also pressable, and
// while some modal object is active, the object lies inside the topmost one
// (the last active modal object in tree order; the modal object counts as
// inside itself).
#include "platform/scene.h"
#include "platform/ui_objects.h"

namespace platform {

enum class InputRefusal { none, hidden, notPressable, behindModal };

// The last active modal object in tree order, or nullptr. A renderer finds it
// once per frame and passes it to the checks below.
const SceneObject* topmostActiveModal(const Scene& scene);

// Why object refuses input, given the topmost active modal object (or nullptr).
InputRefusal inputRefusal(const SceneObject& object, const SceneObject* topModal);
bool acceptsInput(const SceneObject& object, const SceneObject* topModal);
// The same, finding the topmost modal object in scene first.
bool acceptsInput(const Scene& scene, const SceneObject& object);

}  // namespace platform
