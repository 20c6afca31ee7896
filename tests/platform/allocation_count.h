#pragma once
// How many times this test program has asked for heap memory, to show that a
// per-frame path asks for none.
#include <cstdint>

namespace testing_support {

std::uint64_t allocationCount();

}  // namespace testing_support
