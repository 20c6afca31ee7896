#pragma once
// Every component class the scenes may use, in one ordered list.
#include "platform/component_type.h"

namespace game {

const platform::ComponentRegistry& components();

}  // namespace game
