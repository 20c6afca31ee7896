#pragma once
// Runs a task once for every index below a count, on every core at once: each
// save file needs its own key derivation, so loading or saving all of them takes
// as long as the slowest core's share. The calling thread takes part; a helper
// thread that cannot be started leaves its share to the others, so the work is
// done whatever the system allows. Each helper counts as background work
// (platform/background_work.h) while it runs.
//
//   std::vector<LoadedKey> results(keys.size());
//   persistence::onAllCores(keys.size(), [&](std::size_t i) { results[i] = readSavedKey(keys[i]); });
#include <cstddef>
#include <functional>

namespace persistence {

// Returns once task has run for every index; tasks run in no particular order.
void onAllCores(std::size_t count, const std::function<void(std::size_t)>& task);

// The cores this process may run on (its affinity, as taskset or a container
// sets it), at least 1: the number of threads onAllCores runs on.
std::size_t usableCores();

}  // namespace persistence
