#pragma once
// The localization component of a scene: it holds the scene's localized
// captions (every object with a caption key) and puts the texts of one
// language table on them. When it is created it binds its captions and, when
// its switch is on, loads its own start language; that happens before any
// start step, so a saved language loaded by the save system comes after it.
//
// Scene data:
//   {"type": "Localization", "fields": {"startLanguage": 0, "applyStartLanguage": true,
//                                        "preferSystemLanguage": true}}
// With preferSystemLanguage the start language is the system's preferred one
// (platform/preferred_language.h) when the game has a table for it.
// Buttons can load a language: {"call": "Localization.loadLanguage", "arg": 1}.
#include <cstdint>
#include <vector>

#include "platform/component_type.h"

namespace platform {

class Localization final : public Component {
public:
    // Index into the language tables (their order in assets/lang/languages.json).
    std::int32_t startLanguage = 0;
    bool applyStartLanguage = true;
    bool preferSystemLanguage = false;

    // The index of the system's preferred language, -1 when the game has none
    // of the languages it asks for; found when a localization component is created.
    static inline std::int32_t systemLanguage = -1;

    static void describe(Describer<Localization>& d);
    void awake() override;

    // Every localized caption takes its text from table index; an index at or
    // past the number of tables, or a missing table, changes no caption and
    // logs an error. The start language stays as it is.
    void loadLanguage(std::int32_t index);
    // Binds every captioned object of the scene again.
    void refreshBindings();

private:
    std::vector<SceneObject*> captioned_;
};

}  // namespace platform
