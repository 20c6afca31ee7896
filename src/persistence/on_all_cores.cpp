/*
 * Shares indices among threads through one atomic counter: whoever is free takes the next, so slow
 * tasks do not hold up a fixed share.
 */
#include "persistence/on_all_cores.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/background_work.h"

namespace persistence {

void onAllCores(std::size_t count, const std::function<void(std::size_t)>& task) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) task(i);
    };
    // The caller is one of the threads, hence the minus 1: 3 tasks on 8 cores start 2 helpers. A
    // count of 0 is raised to 1 so the subtraction cannot wrap.
    const std::size_t helpers = std::min(usableCores(), std::max<std::size_t>(count, 1)) - 1;
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    try {
        for (std::size_t i = 0; i < helpers; ++i)
            threads.emplace_back([&work, ticket = platform::backgroundWork().begin()]() mutable {
                work();
                ticket.end();
            });
    } catch (const std::system_error&) {
    }
    work();
    // The helpers use next, count and task by reference, so they must end before this frame does.
    for (auto& thread : threads) thread.join();
}

std::size_t usableCores() {
    // More threads than cores only contend for them (and for the library's locks).
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&allowed));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace persistence
