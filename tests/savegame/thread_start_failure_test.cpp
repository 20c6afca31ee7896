// When the system gives no more threads (pthread_create fails with EAGAIN), the
// autosave and the save on quit save on the main thread instead of ending the
// game, and the start load reads its keys all the same.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

#include "core/Stats.h"
#include "items/Inventorymanage.h"
#include "savegame_fixture.h"

namespace {
std::atomic<bool> refuseThreads{false};
std::atomic<int> refused{0};
}  // namespace

// Every thread of this test program starts here: std::thread reaches it through
// the C library's name, and it passes on to the next definition (the C library's,
// or the sanitizer's in front of it) unless the test refuses.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*run)(void*), void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto next = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    if (refuseThreads) {
        ++refused;
        return EAGAIN;
    }
    return next(thread, attributes, run, argument);
}

namespace {

using savegame_testing::SaveGame;

TEST_F(SaveGame, WithoutThreadsTheAutosaveAndTheLoadRunOnTheMainThread) {
    writeSave();
    Stats::Geld = 0;
    refuseThreads = true;
    loadGameScene();
    frames(1);
    EXPECT_EQ(Stats::Geld, std::get<std::int64_t>(savegame_testing::sampleValue(5)));
    Inventorymanage::Namemerken = "ohne Faden";
    wait(61);
    refuseThreads = false;
    EXPECT_GT(refused, 0);
    EXPECT_EQ(read<SaveStore::Text>("Namemerken.txt"), "ohne Faden");
    EXPECT_EQ(loggedCount(platform::LogLevel::info, "Gespeichert"), 1);
}

}  // namespace
