#pragma once
// Screen-switch component carried by a button.
#include "core/screen_switch.h"

class Bildschirmändern final : public core::ScreenSwitch<Bildschirmändern> {};
