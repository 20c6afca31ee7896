/*
 * Puts a language's texts into the captions of a scene, at awake and on each loadLanguage call.
 * Only objects gathered by refreshBindings are written. That list holds bare pointers, so it must
 * be gathered again after captioned objects are added or removed and before the next language
 * load.
 */
#include "platform/localization_component.h"

#include "platform/frame_loop.h"
#include "platform/localization.h"
#include "platform/preferred_language.h"
#include "platform/scene.h"

namespace platform {

namespace {
// Visits hidden objects too, so their captions are already right when they appear.
void collectCaptioned(SceneObject& object, std::vector<SceneObject*>& into) {
    if (!object.captionKey.empty()) into.push_back(&object);
    for (const auto& child : object.children()) collectCaptioned(*child, into);
}
}  // namespace

void Localization::describe(Describer<Localization>& d) {
    d.field("startLanguage", &Localization::startLanguage);
    d.field("applyStartLanguage", &Localization::applyStartLanguage);
    d.field("preferSystemLanguage", &Localization::preferSystemLanguage);
    d.value("systemLanguage", &systemLanguage);
    d.operation("loadLanguage", &Localization::loadLanguage);
    d.operation("refreshBindings", &Localization::refreshBindings);
}

void Localization::awake() {
    // Has to come before the load below, which would otherwise find an empty list.
    refreshBindings();
    systemLanguage = preferredLanguageIndex(loadedLanguageTables()).value_or(-1);
    if (!applyStartLanguage) return;
    // With no match systemLanguage is -1, so startLanguage is used even when the system's language
    // is preferred.
    loadLanguage(preferSystemLanguage && systemLanguage >= 0 ? systemLanguage : startLanguage);
}

void Localization::loadLanguage(std::int32_t index) { loadedLanguageTables().apply(captioned_, index); }

void Localization::refreshBindings() {
    captioned_.clear();
    if (loop() && loop()->scene()) {
        for (const auto& root : loop()->scene()->roots()) collectCaptioned(*root, captioned_);
        return;
    }
    // A scene built without a frame loop: the tree this component sits in.
    SceneObject* root = &object();
    while (root->parent()) root = root->parent();
    collectCaptioned(*root, captioned_);
}

}  // namespace platform
