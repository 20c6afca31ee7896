#pragma once
// The threads seam: how many cores this process may run on. Linux counts the
// cores of the process's affinity mask (a CI runner pinned to two cores has
// two); the browser build starts no threads, so it has one.
#include <cstddef>

namespace platform {

std::size_t usableCores();

}  // namespace platform
