// Settings and language tables come from files a player can break: each bad
// file ends in a message naming it, never in an exception or a hang.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/localization.h"
#include "platform/settings.h"

namespace {

namespace fs = std::filesystem;

struct DataFolder : ::testing::Test {
    // Process id and test name keep tests that run at the same time out of each other's folders.
    // The name is available here because the fixture is built while its test is already the
    // current one.
    fs::path dir = fs::temp_directory_path() /
                   ("pfand-data-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { fs::create_directories(dir / "lang" / "de"); }
    void TearDown() override { fs::remove_all(dir); }

    // The temporary stream is closed at the end of the statement, so the file is complete when
    // write returns. The parent folder must exist already.
    void write(const fs::path& name, const std::string& text) const { std::ofstream(dir / name) << text; }
    void makeFolder(const fs::path& name) const { fs::create_directories(dir / name); }
    // Opening a FIFO for reading normally blocks until somebody writes to it, so a loader that
    // simply opened this file would hang.
    void makeFifo(const fs::path& name) const { ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0); }
    // Sparse: it takes no room on disk, but reading it whole would exhaust memory.
    void makeHuge(const fs::path& name) const {
        // resize_file needs an existing file, so one byte is written first. The size is 64 * 2^30
        // = 68,719,476,736 bytes; the wide type is needed because the shift would overflow an int.
        std::ofstream(dir / name).put(' ');
        fs::resize_file(dir / name, std::uintmax_t{64} << 30);
    }
};

// One way to break a file and what the loader must say about it. Only a part of the message is
// compared, so the full path, which differs from run to run, may stand in it.
struct BadFile {
    const char* what;
    std::function<void(DataFolder&)> make;
    std::string expected;  // part of the message
};

TEST_F(DataFolder, BadSettingsFilesEndInAMessage) {
    // The values lie well past their limits: 1e309 is above the largest double, about 1.8e308, and
    // 100,000 open brackets are far beyond 128 levels, deep enough to threaten the stack of a
    // recursive parser.
    const std::vector<BadFile> cases = {
        {"a folder", [](DataFolder& f) { f.makeFolder("settings.json"); }, "settings.json: it is a folder, not a file"},
        {"a FIFO", [](DataFolder& f) { f.makeFifo("settings.json"); }, "settings.json: not a regular file"},
        {"64 GiB", [](DataFolder& f) { f.makeHuge("settings.json"); }, "settings.json: larger than 64 MiB"},
        {"a number beyond double", [](DataFolder& f) { f.write("settings.json", R"({"a": 1e309})"); }, "settings.json: not valid JSON"},
        {"nested 100k deep", [](DataFolder& f) { f.write("settings.json", std::string(100'000, '[')); }, "nest deeper than 128 levels"},
        {"not an object", [](DataFolder& f) { f.write("settings.json", "[]"); }, "settings.json: not a JSON object"},
        {"missing", [](DataFolder&) {}, "cannot open"},
    };
    for (const auto& c : cases) {
        // The cases share one name, so the last one's leftovers must go first. remove_all takes a
        // file, a FIFO or a folder alike and accepts that nothing is there, as in the first round.
        fs::remove_all(dir / "settings.json");
        c.make(*this);
        // A new object for each case, so nothing from an earlier load can affect the result.
        platform::Settings settings;
        auto problem = settings.loadFile(dir / "settings.json");
        // ASSERT, because the next line dereferences the problem.
        ASSERT_TRUE(problem) << c.what;
        EXPECT_NE(problem->find(c.expected), std::string::npos) << c.what << "\n got: " << *problem;
    }
}

TEST_F(DataFolder, BadLanguageFilesEndInAMessage) {
    // A valid list for the cases that break a language's own file: without it loading would fail
    // before reaching that file. The lambdas hold it by reference, so it must outlive the cases.
    const std::string list = R"([{"code": "de", "name": "Deutsch"}])";
    const std::vector<BadFile> cases = {
        {"list is a folder", [](DataFolder& f) { f.makeFolder("lang/languages.json"); }, "languages.json: it is a folder"},
        {"list is a FIFO", [](DataFolder& f) { f.makeFifo("lang/languages.json"); }, "languages.json: not a regular file"},
        {"name is a number", [](DataFolder& f) { f.write("lang/languages.json", R"([{"code": "de", "name": 5}])"); },
         "languages.json: the name of language \"de\" is not a text"},
        {"language file is a folder",
         [&list](DataFolder& f) {
             f.write("lang/languages.json", list);
             f.makeFolder("lang/de/screen.json");
         },
         "de/screen.json: it is a folder"},
        {"language file is a FIFO",
         [&list](DataFolder& f) {
             f.write("lang/languages.json", list);
             f.makeFifo("lang/de/screen.json");
         },
         "de/screen.json: not a regular file"},
        {"language file of 64 GiB",
         [&list](DataFolder& f) {
             f.write("lang/languages.json", list);
             f.makeHuge("lang/de/screen.json");
         },
         "de/screen.json: larger than 64 MiB"},
        {"language file has a number beyond double",
         [&list](DataFolder& f) {
             f.write("lang/languages.json", list);
             // Below the lowest double, the negative counterpart of the 1e309 case for settings.
             f.write("lang/de/screen.json", R"({"a": -1e400})");
         },
         "de/screen.json: not valid JSON"},
    };
    for (const auto& c : cases) {
        // The whole folder is rebuilt because a case may leave both a list and a screen.json
        // behind. The "de" folder has to exist again before make runs, as write does not create
        // folders.
        fs::remove_all(dir / "lang");
        fs::create_directories(dir / "lang" / "de");
        c.make(*this);
        platform::LanguageTables tables;
        auto problem = tables.loadFolder(dir / "lang");
        ASSERT_TRUE(problem) << c.what;
        EXPECT_NE(problem->find(c.expected), std::string::npos) << c.what << "\n got: " << *problem;
    }
}

TEST_F(DataFolder, LanguagesLoadWithAndWithoutAName) {
    write("lang/languages.json", R"([{"code": "de", "name": "Deutsch"}, {"code": "en"}])");
    // In this raw string the file holds two backslashes before the n. JSON parsing leaves one
    // backslash and an n, and the loader must then turn that pair into the real line break
    // expected below.
    write("lang/de/screen.json", R"({"k": "Hallo\\nWelt"})");
    // An empty folder: a language without any text file still loads.
    makeFolder("lang/en");
    platform::LanguageTables tables;
    // loadFolder returns a problem or nothing, so false means success here.
    ASSERT_FALSE(tables.loadFolder(dir / "lang"));
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables.table(0)->name, "Deutsch");
    EXPECT_EQ(tables.table(0)->texts.at("k"), "Hallo\nWelt");
    // The entry for "en" has no name, so its code stands in for it.
    EXPECT_EQ(tables.table(1)->name, "en");
}

}  // namespace
