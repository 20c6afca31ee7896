#pragma once
// The cores this process may run on (a CI machine's 2, or taskset's), which
// std::thread::hardware_concurrency() does not see: it counts the machine's.
#include <sched.h>

#include <algorithm>
#include <thread>

namespace testing_support {

inline unsigned usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace testing_support
