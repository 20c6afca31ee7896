#include "persistence/on_all_cores.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/background_work.h"
#include "platform/usable_cores.h"

namespace persistence {

void onAllCores(std::size_t count, const std::function<void(std::size_t)>& task) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) task(i);
    };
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
    for (auto& thread : threads) thread.join();
}

// More threads than cores only contend for them (and for the library's locks).
std::size_t usableCores() { return platform::usableCores(); }

}  // namespace persistence
