/*
 * Counts the cores in the scheduler's affinity mask, falling back to the hardware count if that
 * query fails.
 */
#include "platform/usable_cores.h"

#include <algorithm>
#include <thread>

#ifndef __EMSCRIPTEN__
#include <sched.h>
#endif

namespace platform {

std::size_t usableCores() {
#ifdef __EMSCRIPTEN__
    return 1;
#else
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&allowed));
    // hardware_concurrency() may return 0 when the count is unknown.
    return std::max(1u, std::thread::hardware_concurrency());
#endif
}

}  // namespace platform
