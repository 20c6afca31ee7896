#pragma once
// How the runner writes values and reads them back: integers in decimal,
// floats in the shortest form that reads back exactly, booleans as true or
// false, texts as JSON strings or null; objects as their state.
#include <optional>
#include <string>
#include <string_view>

#include "platform/component_type.h"
#include "platform/ui_objects.h"

namespace headless {

std::string valueText(const platform::ValueRef& ref);
// Stores text into ref; returns why it does not fit, or nothing.
std::optional<std::string> parseValue(const platform::ValueRef& ref, std::string_view text);

// "shown=true active=true pressable=true" and the like, as they apply.
std::string objectState(const platform::SceneObject& object);
// Applies "shown=false text=\"x\"" style assignments; returns the problem, or nothing.
std::optional<std::string> setObjectState(platform::SceneObject& object, std::string_view assignments);

std::string jsonString(std::string_view text);

}  // namespace headless
