#pragma once
// The scene as the page's accessible mirror shows it: every active object a
// screen reader should hear or a keyboard reach (buttons, sliders, bars, text
// fields, labels and captioned panels), in scene order, with its role, its
// caption as shown now and whether it takes input. While a modal object is
// shown only what lies inside it is listed, as only that takes input. The page
// turns the list into real elements (frontends/web/page/mirror.js); their
// presses, slides and typing come back through the operations below, which
// follow the same input rule as a tap.
#include <string>
#include <string_view>

#include "platform/scene.h"
#include "theme.h"

namespace web {

// The list as JSON: [{"p":path,"r":role,"t":text,...}, ...].
std::string mirrorOf(const platform::Scene& scene, const desktop::Theme& theme);

// What a press, slide or typing through the mirror did; empty when it was taken,
// else why not (as the text runner would say it).
std::string pressThroughMirror(platform::Scene& scene, std::string_view path);
std::string slideThroughMirror(platform::Scene& scene, std::string_view path, float value);
std::string typeThroughMirror(platform::Scene& scene, std::string_view path, std::string_view text);

}  // namespace web
