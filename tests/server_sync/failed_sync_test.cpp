// The SQLite store when the disk refuses to sync its log: the writes of that
// batch fail, and so does every write after it (and the health check) until
// the store is opened again, which keeps every write acknowledged before.
//
// This test program's own fdatasync stands in for the C library's, so the
// store's sync thread can be made to fail on cue; it is a program of its own
// so that no other test runs beside a doctored sync.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <sys/syscall.h>
#include <unistd.h>

#include "sqlite_store.h"

namespace {
std::atomic<bool> failSyncs{false};
}

extern "C" int fdatasync(int fd) {
    if (failSyncs) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

namespace {

using pfs::SqliteStore;
using pfs::StoreUnavailable;
using pfs::TokenState;

constexpr std::int64_t kNow = 1'800'000'000;
constexpr std::int64_t kLater = kNow + 3600;

class FailedSync : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "pfand-failed-sync-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        failSyncs = false;
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::unique_ptr<SqliteStore> open() { return std::make_unique<SqliteStore>(SqliteStore::Options{folder_ / "s.sqlite"}); }

    std::filesystem::path folder_;
};

std::string failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const StoreUnavailable& e) {
        return e.what();
    }
    return "";
}

TEST_F(FailedSync, FailsItsWritesAndEveryLaterOneUntilTheStoreIsOpenedAgain) {
    auto store = open();
    store->putToken(1, "kept", kLater);

    failSyncs = true;
    EXPECT_NE(failureOf([&] { store->putToken(1, "refused", kLater); }).find("cannot sync the log"), std::string::npos);
    failSyncs = false;
    // The disk syncs again, but what it dropped cannot be known: writes and the health check stay refused.
    const std::string restart = "the log could not be synced; restart the server";
    EXPECT_NE(failureOf([&] { store->putToken(1, "after", kLater); }).find(restart), std::string::npos);
    EXPECT_NE(failureOf([&] { store->ping(); }).find(restart), std::string::npos);
    store.reset();

    store = open();
    EXPECT_EQ(store->checkToken(1, "kept", kNow), TokenState::valid);
    EXPECT_EQ(store->checkToken(1, "after", kNow), TokenState::unknown);
    EXPECT_EQ(failureOf([&] { store->putToken(1, "again", kLater); }), "");
    EXPECT_EQ(store->checkToken(1, "again", kNow), TokenState::valid);
}

}  // namespace
