#pragma once
// The second screen-switch component; it behaves exactly as Bildschirmändern,
// and the scene uses whichever one a button carries.
#include "core/screen_switch.h"

class Bildschirmändern2 final : public core::ScreenSwitch<Bildschirmändern2> {};
