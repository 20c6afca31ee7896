#include "runner_log.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>

namespace {

using headless::RunnerLog;
using platform::LogLevel;

std::string lines(int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i) text += "info line " + std::to_string(i) + "\n";
    return text;
}

TEST(RunnerLog, HoldsABoundedWindowAndWritesLinesThroughAsTheyLeaveItUnshown) {
    std::ostringstream out;
    RunnerLog log(out);
    const int total = static_cast<int>(RunnerLog::kWindow) + 100;
    for (int i = 0; i < total; ++i) {
        log.write(LogLevel::info, "line " + std::to_string(i));
        ASSERT_LE(log.size(), RunnerLog::kWindow);
    }
    // The oldest hundred left the window before any `log`: written as they left.
    EXPECT_EQ(out.str(), lines(0, 100));
    log.showNew();
    EXPECT_EQ(out.str(), lines(0, total));

    // Lines already shown leave the window without a word.
    out.str("");
    for (int i = total; i < total + static_cast<int>(RunnerLog::kWindow); ++i) log.write(LogLevel::info, "line " + std::to_string(i));
    EXPECT_EQ(out.str(), "");
}

TEST(RunnerLog, EachExpectationFindsALineAfterTheLastOneFound) {
    std::ostringstream out;
    RunnerLog log(out);
    log.write(LogLevel::info, "Gespeichert");
    log.write(LogLevel::error, "Bank");
    log.write(LogLevel::info, "Gespeichert");
    EXPECT_TRUE(log.findNext("error Bank"));
    EXPECT_TRUE(log.findNext("info Gespeichert"));
    EXPECT_FALSE(log.findNext("info Gespeichert"));  // the first one lies before the last found
    EXPECT_FALSE(log.findNext("Bank"));
    log.write(LogLevel::info, "Gespeichert");
    EXPECT_TRUE(log.findNext("Gespeichert"));
    EXPECT_EQ(out.str(), "");  // looking shows nothing
}

TEST(RunnerLog, LinesOfOtherThreadsFollowTheRunnersOwnOnceCollected) {
    std::ostringstream out;
    RunnerLog log(out);
    std::thread worker([&] { log.write(LogLevel::info, "from the worker"); });
    worker.join();
    log.write(LogLevel::info, "from the runner");
    log.showNew();
    // Written first, but held aside until the runner collected it.
    EXPECT_EQ(out.str(), "info from the runner\ninfo from the worker\n");
}

}  // namespace
