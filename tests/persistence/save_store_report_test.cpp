// What the game's load needs from the store: loads that report instead of logging,
// damaged files kept aside, and loads from several threads at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "persistence/other_user.h"
#include "persistence/save_file_codec.h"
#include "persistence/temp_save_folder.h"
#include "platform/debug_log.h"
#include "platform/files.h"

namespace {

using Text = SaveStore::Text;
// Must match the password the store uses in these tests: files encoded here are read back through
// it, and with another one they would fail at decryption instead of at their payload.
const std::string gamePassword = "Pfand12345";

// Adds two ways past Save to place a file: write() stores raw bytes, for files that cannot even be
// decoded, and writePayload() encodes properly, so that only the text inside is wrong. The
// recording sink then shows whether the store logged anything.
class SaveReportTest : public ::testing::Test {
protected:
    void SetUp() override { platform::log::addSink(log); }
    void TearDown() override { platform::log::removeSink(log); }

    void write(const std::string& key, const std::string& text) const {
        // An ASSERT in a helper leaves only the helper; the test itself runs on, marked as failed.
        ASSERT_TRUE(platform::replaceWholeFile(folder.path() / key, text).ok());
    }
    // An encoded file whose payload is the given text, JSON or not.
    void writePayload(const std::string& key, const std::string& payload) const {
        // The cipher inputs are made anew for each file, so equal payloads do not give equal
        // files, and tests should compare loaded values or a copy read earlier.
        write(key, *persistence::encodeSaveFile(payload, gamePassword, *persistence::freshCipherInputs()));
    }

    TempSaveFolder folder;
    std::shared_ptr<platform::RecordingLogSink> log = std::make_shared<platform::RecordingLogSink>();
};

}  // namespace

TEST_F(SaveReportTest, TryLoadReportsEachOutcomeAndLogsNothing) {
    ASSERT_TRUE(SaveStore::Save("Geld3.txt", std::int64_t{77}));
    ASSERT_TRUE(SaveStore::Save("Name", Text{"Turm"}));
    writePayload("kein_json", "hello world");
    writePayload("zwei_zahlen", "1 2");
    // This is 2^32, valid as JSON but beyond a 32-bit integer, the type the table below loads.
    writePayload("zu_gross", "4294967296");
    write("kaputt", "\xEF\xBB\xBF***");
    // Only the one save after this line uses the other password; clearing it afterwards brings
    // back the one that the remaining files were written with.
    SaveStore::setPassword("Falsch1234");
    ASSERT_TRUE(SaveStore::Save("anderes_passwort", std::int64_t{1}));
    SaveStore::setPassword(std::nullopt);
    // Drops what the preparations logged, so that the check for an empty log concerns the loads
    // alone.
    log->takeNew();

    // Everything is loaded as a 32-bit integer, also the 77 saved as a 64-bit one: what counts is
    // whether the number fits, not the type it was saved with.
    const struct {
        const char* key;
        LoadStatus status;
        std::int32_t value;
        const char* problem;
    } cases[] = {
        {"Geld3.txt", LoadStatus::loaded, 77, ""},
        {"Name", LoadStatus::loaded, 0, ""},  // valid JSON of another kind: the default, quietly
        {"fehlt", LoadStatus::missing, 0, "does not exist"},
        {"kein_json", LoadStatus::damaged, 0, "does not hold valid JSON"},
        {"zwei_zahlen", LoadStatus::damaged, 0, "does not hold valid JSON"},
        {"zu_gross", LoadStatus::damaged, 0, "does not hold valid JSON"},
        {"kaputt", LoadStatus::damaged, 0, "not Base64"},
        // Under another password the padding usually fails; about once in 256
        // fresh salts it checks, and the text inside fails instead. Each says so.
        {"anderes_passwort", LoadStatus::damaged, 0, "(other password or damaged file)"},
    };
    for (const auto& c : cases) {
        const auto result = SaveStore::TryLoad<std::int32_t>(c.key);
        EXPECT_EQ(result.status, c.status) << c.key;
        EXPECT_EQ(result.value, c.value) << c.key;
        EXPECT_NE(result.problem.find(c.problem), std::string::npos) << c.key << ": " << result.problem;
        // Problems end up in the log and in messages, so neither password may appear in them, not
        // even when decryption fails.
        EXPECT_EQ(result.problem.find(gamePassword), std::string::npos) << result.problem;
        EXPECT_EQ(result.problem.find("Falsch1234"), std::string::npos) << result.problem;
    }
    EXPECT_TRUE(log->lines().empty());
    // Load says the same in its warning.
    EXPECT_EQ(SaveStore::Load<std::int32_t>("kein_json"), 0);
    ASSERT_EQ(log->lines().size(), 1u);
    EXPECT_NE(log->lines()[0].text.find("\"kein_json\" does not hold valid JSON"), std::string::npos);
}

TEST_F(SaveReportTest, KeepAsideMovesTheFileIntoTheDamagedFolder) {
    writePayload("Geld3.txt", "hello world");
    // Read before the move, to prove later that the file was moved as it was and not written anew.
    const std::string damaged = [&] {
        std::string text;
        EXPECT_TRUE(platform::readWholeFile(folder.path() / "Geld3.txt", text).ok());
        return text;
    }();
    const auto kept = SaveStore::KeepAside("Geld3.txt");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->parent_path(), folder.path() / "damaged");
    // The key is followed by a UTC time stamp, as in Geld3.txt.20260301T101500Z.
    EXPECT_TRUE(std::regex_match(kept->filename().string(), std::regex(R"(Geld3\.txt\.\d{8}T\d{6}Z)")))
        << kept->filename();
    std::string text;
    ASSERT_TRUE(platform::readWholeFile(*kept, text).ok());
    EXPECT_EQ(text, damaged);
    EXPECT_FALSE(SaveStore::Exists("Geld3.txt"));
    struct stat info {};
    ASSERT_EQ(::stat((folder.path() / "damaged").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Once more within the same second: a number tells the two apart.
    writePayload("Geld3.txt", "1 2");
    const auto again = SaveStore::KeepAside("Geld3.txt");
    ASSERT_TRUE(again);
    // The clock may have reached the next second between the two calls. The names then differ by
    // their time and no number is added, so the number is checked only if the stamp is the same.
    if (again->filename().string().starts_with(kept->filename().string())) {
        EXPECT_EQ(again->filename().string(), kept->filename().string() + ".1");
    }
    EXPECT_TRUE(log->lines().empty());

    // With no file to move the result is empty, and unlike the successful moves this is logged, as
    // an error that names the key.
    EXPECT_FALSE(SaveStore::KeepAside("fehlt"));
    ASSERT_EQ(log->lines().size(), 1u);
    EXPECT_EQ(log->lines()[0].level, platform::LogLevel::error);
    EXPECT_NE(log->lines()[0].text.find("\"fehlt\""), std::string::npos);
}

TEST_F(SaveReportTest, LoadsRunFromManyThreadsAtOnceAndABatchOnAWorker) {
    const int keys = 68;
    std::thread worker([&] {
        SaveStore::Batch batch;
        for (int i = 0; i < keys; ++i) SaveStore::Save("key" + std::to_string(i), std::int32_t{i});
        EXPECT_TRUE(batch.commit());
    });
    // The loaders start only after the batch is complete, so a missing key among the first 68 is a
    // real error and not a matter of timing.
    worker.join();
    std::vector<std::thread> loaders;
    // The threads count mismatches in an atomic, and the test checks the sum once after all of
    // them have ended.
    std::atomic<int> wrong = 0;
    for (int t = 0; t < 8; ++t) {
        loaders.emplace_back([&, t] {
            // Threads with the same parity walk over the same keys at once. The remainder by 72
            // reaches four keys that were not saved: i = 70 asks for key70, which is missing,
            // while i = 74 wraps round to key2.
            for (int i = t; i < keys + 8; i += 2) {
                const std::string key = "key" + std::to_string(i % (keys + 4));
                const auto result = SaveStore::TryLoad<std::int32_t>(key);
                const bool expected = i % (keys + 4) < keys;
                if (SaveStore::Exists(key) != expected) ++wrong;
                // A saved key must give its own number as its value; a key from 68 to 71 must be
                // reported as missing.
                if (expected ? result.value != i % (keys + 4) : result.status != LoadStatus::missing) ++wrong;
                SaveStore::Load<std::int32_t>(key);  // the missing ones warn from their threads
            }
        });
    }
    for (auto& loader : loaders) loader.join();
    EXPECT_EQ(wrong.load(), 0);
    for (const auto& line : log->lines()) {
        EXPECT_EQ(line.level, platform::LogLevel::warning);
        // Each line must match as a whole, so text from two threads mixed into one line would show
        // up here.
        EXPECT_TRUE(std::regex_match(line.text, std::regex(R"(SaveStore: key "key\d+" does not exist; using the default value)")))
            << line.text;
    }
    // Without this the loop above would also pass if no warning had been recorded at all.
    EXPECT_FALSE(log->lines().empty());
}

TEST_F(SaveReportTest, AFolderThatCannotBeSearchedIsUnreadableNotMissing) {
    // Out of reach is not the same as never saved: the file may well be there.
    ASSERT_TRUE(SaveStore::Save("erst.txt", true));
    ::chmod(folder.path().c_str(), 0);
    // A folder with mode 0 does not stop the superuser, so the load has to run as another user.
    // Looking up the file then fails with a permission error, which must not be taken for a file
    // that is not there.
    const int status = asOtherUser([] {
        const auto result = SaveStore::TryLoad<bool>("erst.txt");
        const bool said = result.problem.find("Permission denied") != std::string::npos;
        return result.status == LoadStatus::unreadable && said ? 0 : 1;
    });
    ::chmod(folder.path().c_str(), 0700);
    EXPECT_EQ(status, 0);
}
