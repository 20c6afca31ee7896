/*
 * Decides whether an object takes input and, if not, for which reason. The walk over the scene's
 * roots finds the topmost active modal, and the object is then tested against it. Nothing is
 * remembered between calls, so a modal found earlier holds only while the tree stays unchanged.
 */
#include "platform/input_rule.h"

namespace platform {

namespace {
// Pre-order walk over active objects only: a hidden subtree holds no active modal.
const SceneObject* lastActiveModalIn(const SceneObject& root) {
    const SceneObject* found = nullptr;
    std::vector<const SceneObject*> pending{&root};
    while (!pending.empty()) {
        const SceneObject* object = pending.back();
        pending.pop_back();
        if (!object->shown()) continue;
        // Overwriting means a modal nested in another wins over the outer one.
        if (object->modal) found = object;
        // Reversed, so the stack pops children in tree order.
        const auto& children = object->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(it->get());
    }
    return found;
}

bool isInside(const SceneObject& object, const SceneObject& ancestor) {
    for (const SceneObject* o = &object; o != nullptr; o = o->parent())
        if (o == &ancestor) return true;
    return false;
}
}  // namespace

const SceneObject* topmostActiveModal(const Scene& scene) {
    const SceneObject* found = nullptr;
    // A later root wins, but one without a modal leaves the earlier find in place.
    for (const auto& root : scene.roots())
        if (const SceneObject* last = lastActiveModalIn(*root)) found = last;
    return found;
}

InputRefusal inputRefusal(const SceneObject& object, const SceneObject* topModal) {
    // The order of the checks picks the reason: a hidden button behind a modal reports hidden.
    if (!object.active()) return InputRefusal::hidden;
    if (object.kind() == ObjectKind::button && !static_cast<const Button&>(object).pressable()) return InputRefusal::notPressable;
    if (topModal != nullptr && !isInside(object, *topModal)) return InputRefusal::behindModal;
    return InputRefusal::none;
}

bool acceptsInput(const SceneObject& object, const SceneObject* topModal) {
    return inputRefusal(object, topModal) == InputRefusal::none;
}

bool acceptsInput(const Scene& scene, const SceneObject& object) { return acceptsInput(object, topmostActiveModal(scene)); }

}  // namespace platform
