/*
 * Drives SaveStore against real files and checks it from two sides: what Load and Exists answer,
 * and which bytes and file names really lie in the folder. The fixture gives each test its own
 * TempSaveFolder and a recording log sink; a value goes in through Save, and content() and
 * folderNames() then look at the disk past the store, while write() plants content for Load to
 * cope with. Password, encoding and data folder are settings shared by the store's static calls,
 * so a test sets them before the Save or Load that depends on them. The later tests cover failed
 * saves, batches and values encoded on other threads.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <thread>

#include "persistence/base64.h"
#include "persistence/temp_save_folder.h"
#include "platform/debug_log.h"
#include "platform/files.h"
#include "support/full_disk.h"

namespace {

using Text = SaveStore::Text;
// Tests that switch the password return to this one. TearDown searches the recorded log lines for
// it, so a message that prints it fails the test that caused it.
const std::string gamePassword = "Pfand12345";

class SaveStoreTest : public ::testing::Test {
protected:
    // The members are already constructed here, so nothing that TempSaveFolder logs while it is
    // set up reaches this sink, and tests can count lines from zero.
    void SetUp() override { platform::log::addSink(log); }
    void TearDown() override {
        // Without the removal the sink would stay registered after the test and go on collecting
        // the lines of later ones.
        platform::log::removeSink(log);
        for (const auto& line : log->lines())
            EXPECT_EQ(line.text.find(gamePassword), std::string::npos) << "password logged: " << line.text;
    }

    // Reads the raw file, not the stored value, so the mark and the encoding stay visible. A
    // failed read marks the test as failed but still returns, so the comparison that follows runs
    // too.
    std::string content(const std::string& key) const {
        std::string text;
        EXPECT_TRUE(platform::readWholeFile(folder.path() / key, text).ok());
        return text;
    }
    // Goes past the store to plant content that Save would not write. The ASSERT leaves only this
    // helper; the calling test carries on after a failure.
    void write(const std::string& key, const std::string& text) const {
        ASSERT_TRUE(platform::replaceWholeFile(folder.path() / key, text).ok());
    }
    // Names in the folder, temporary files included.
    std::vector<std::string> folderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            names.push_back(entry.path().filename().string());
        // directory_iterator promises no order, so the names are sorted before tests compare them
        // with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempSaveFolder folder;
    std::shared_ptr<platform::RecordingLogSink> log = std::make_shared<platform::RecordingLogSink>();
};

// T follows from the argument, which is why callers spell out std::int32_t{3} or Text{...}: the
// literal's type decides which form of Save and Load is tested. A failed Save ends the helper, so
// stale content is not compared.
template <class T>
void expectRoundTrip(const std::string& key, const T& value) {
    ASSERT_TRUE(SaveStore::Save(key, value)) << key;
    EXPECT_TRUE(SaveStore::Exists(key)) << key;
    EXPECT_EQ(SaveStore::Load<T>(key), value) << key;
}

}  // namespace

TEST_F(SaveStoreTest, EveryTypeRoundTripsInBothForms) {
    // The second pass uses the same keys, so its plain files also replace the encoded ones left by
    // the first.
    for (bool encoded : {true, false}) {
        SaveStore::setEncoding(encoded);
        expectRoundTrip("erst.txt", true);
        expectRoundTrip("Premium3.txt", false);
        expectRoundTrip("Sprache.txt", std::int32_t{3});
        expectRoundTrip("Leben3.txt", std::numeric_limits<std::int32_t>::min());
        // This is 2^53 + 1, the smallest positive integer a double cannot hold. Passing through a
        // double would bring back 9007199254740992.
        expectRoundTrip("Geld3.txt", std::int64_t{9007199254740993});
        expectRoundTrip("BankGeld3.txt", std::numeric_limits<std::int64_t>::max());
        expectRoundTrip("XP3.txt", 150.0f);
        expectRoundTrip("Lautstaercke", 0.75f);
        // The literal is split because a hex escape takes every hex digit that follows: unsplit,
        // the b and e of "ber" would become part of \xBC.
        expectRoundTrip("Name", Text{"Turm \xC3\xBC" "ber der Stadt"});
        expectRoundTrip("Namemerken", Text{});
        expectRoundTrip("Leer", Text{""});
        // The length is given because the text starts with a zero byte, at which a plain C string
        // would end. The 15 bytes are eleven single characters and one four-byte UTF-8 character.
        expectRoundTrip("Zeichen", Text{std::string("\0\a\b\t\n\v\f\r\"\\\x01\xF0\x9F\x98\x80", 15)});
    }
    EXPECT_TRUE(log->lines().empty());
}

// A null text loads as nullopt, an empty one as an engaged optional holding "". Comparing with
// std::optional<std::string>("") keeps the two apart.
TEST_F(SaveStoreTest, MissingTextAndEmptyTextStayDistinct) {
    ASSERT_TRUE(SaveStore::Save("Name", Text{}));
    ASSERT_TRUE(SaveStore::Save("Namemerken", Text{""}));
    EXPECT_EQ(SaveStore::Load<Text>("Name"), std::nullopt);
    EXPECT_EQ(SaveStore::Load<Text>("Namemerken"), std::optional<std::string>(""));
}

TEST_F(SaveStoreTest, EncodedFileIsMarkAndBase64OfSaltIvAndCiphertext) {
    ASSERT_TRUE(SaveStore::Save("Etagen", std::int32_t{12}));
    const std::string text = content("Etagen");
    ASSERT_TRUE(text.starts_with("\xEF\xBB\xBF"));
    // Skips the three bytes of the mark; what remains has to be Base64 throughout.
    const auto blob = persistence::base64Decode(text.substr(3));
    ASSERT_TRUE(blob);
    // Salt and IV take 64 bytes and the ciphertext comes in blocks of 32, at least one even for a
    // short value. So 96 or 128 bytes fit the layout, while 100 would leave (100 - 64) % 32 = 4.
    EXPECT_GE(blob->size(), 96u);
    EXPECT_EQ((blob->size() - 64) % 32, 0u);
}

TEST_F(SaveStoreTest, PlainFormIsMarkAndJsonAndReadsWithOrWithoutTheMark) {
    SaveStore::setEncoding(false);
    ASSERT_TRUE(SaveStore::Save("Ä", Text{"\xC3\x84\"b"}));
    EXPECT_EQ(content("Ä"), "\xEF\xBB\xBF\"\\u00c4\\\"b\"");
    write("ohne", "-7");
    EXPECT_EQ(SaveStore::Load<std::int32_t>("ohne"), -7);
}

TEST_F(SaveStoreTest, SavingTheSameValueTwiceGivesTwoDifferentFilesThatBothLoad) {
    ASSERT_TRUE(SaveStore::Save("Geld3.txt", std::int64_t{500}));
    const std::string first = content("Geld3.txt");
    ASSERT_TRUE(SaveStore::Save("Geld3.txt", std::int64_t{500}));
    const std::string second = content("Geld3.txt");
    // Equal values must not give equal files, so a comparison of file contents says nothing about
    // whether the value changed.
    EXPECT_NE(first, second);
    EXPECT_EQ(SaveStore::Load<std::int64_t>("Geld3.txt"), 500);
    // Puts the earlier file back. It still loads, so each file carries everything except the
    // password that decoding needs, and the store keeps nothing about the latest save that an
    // older file would contradict.
    write("Geld3.txt", first);
    EXPECT_EQ(SaveStore::Load<std::int64_t>("Geld3.txt"), 500);
}

TEST_F(SaveStoreTest, MissingKeyWarnsWithTheKeyAndGivesTheTypeDefault) {
    EXPECT_FALSE(SaveStore::Exists("Fahrad3.txt"));
    EXPECT_FALSE(SaveStore::Load<bool>("Fahrad3.txt"));
    EXPECT_EQ(SaveStore::Load<std::int32_t>("Level3.txt"), 0);
    EXPECT_EQ(SaveStore::Load<std::int64_t>("Geld3.txt"), 0);
    EXPECT_EQ(SaveStore::Load<float>("XP3.txt"), 0.0f);
    EXPECT_EQ(SaveStore::Load<Text>("Name"), std::nullopt);
    const auto lines = log->lines();
    // Five loads give five lines, so the Exists call on the missing key logged nothing.
    ASSERT_EQ(lines.size(), 5u);
    // Only the first pair names its type; the braced ones after it take that type. The lines are
    // in the order of the loads above.
    for (const auto& [key, line] : {std::pair{"Fahrad3.txt", lines[0]}, {"Level3.txt", lines[1]},
                                    {"Geld3.txt", lines[2]}, {"XP3.txt", lines[3]}, {"Name", lines[4]}}) {
        EXPECT_EQ(line.level, platform::LogLevel::warning);
        // The search includes the quotes, so a longer key that merely contains this one would not
        // match.
        EXPECT_NE(line.text.find(std::string("\"") + key + "\""), std::string::npos) << line.text;
    }
}

TEST_F(SaveStoreTest, KeysAreFileNamesAsTheyAre) {
    ASSERT_TRUE(SaveStore::Save("benötigtxp3.txt", 83.5f));
    ASSERT_TRUE(SaveStore::Save("Etagen", std::int32_t{1}));
    ASSERT_TRUE(SaveStore::Save("Eventhobo2_3.txt", true));
    // No ending is added, no letter changes case and no temporary file remains. The expected order
    // is by byte value, capitals before small letters.
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"Etagen", "Eventhobo2_3.txt", "benötigtxp3.txt"}));
    EXPECT_EQ(SaveStore::Load<float>("benötigtxp3.txt"), 83.5f);
}

TEST_F(SaveStoreTest, FoldersOnTheWayAreCreatedAndRootedKeysUsedAsTheyAre) {
    // None of these folders exists yet, so the save below has to create four levels, "sub"
    // included.
    platform::setDataDir(folder.path() / "not" / "yet" / "there");
    ASSERT_TRUE(SaveStore::Save("sub/Geld3.txt", std::int64_t{1}));
    EXPECT_TRUE(platform::pathExists(folder.path() / "not/yet/there/sub/Geld3.txt"));

    // A rooted key takes the place of the data folder instead of being appended to it.
    const std::string rooted = (folder.path() / "elsewhere" / "Etagen").string();
    ASSERT_TRUE(SaveStore::Save(rooted, std::int32_t{4}));
    EXPECT_TRUE(platform::pathExists(rooted));
    EXPECT_EQ(SaveStore::Load<std::int32_t>(rooted), 4);
    EXPECT_TRUE(SaveStore::Exists("sub"));  // a folder counts as existing
}

// Valid JSON of another kind is no damage: the caller gets its type's default in silence. The 7
// does not become true and the text "7" does not become a number.
TEST_F(SaveStoreTest, ValueOfAnotherTypeGivesTheDefaultWithoutALogLine) {
    ASSERT_TRUE(SaveStore::Save("Etagen", std::int32_t{7}));
    ASSERT_TRUE(SaveStore::Save("Lautstaercke", 0.5f));
    ASSERT_TRUE(SaveStore::Save("Name", Text{"7"}));
    EXPECT_FALSE(SaveStore::Load<bool>("Etagen"));
    EXPECT_EQ(SaveStore::Load<Text>("Etagen"), std::nullopt);
    EXPECT_EQ(SaveStore::Load<std::int32_t>("Lautstaercke"), 0);
    EXPECT_EQ(SaveStore::Load<std::int64_t>("Name"), 0);
    EXPECT_EQ(SaveStore::Load<float>("Etagen"), 7.0f);  // an integer reads as a float
    EXPECT_TRUE(log->lines().empty());
}

TEST_F(SaveStoreTest, NumberTooLargeForA32BitKeyWarnsLikeInvalidJson) {
    // 2^40 is an integer, so its kind is right and only its size is wrong. Its low 32 bits are all
    // zero, so the value check alone could not tell a truncated number from the default; the
    // warning can.
    ASSERT_TRUE(SaveStore::Save("Level3.txt", std::int64_t{1} << 40));
    EXPECT_EQ(SaveStore::Load<std::int32_t>("Level3.txt"), 0);
    ASSERT_EQ(log->lines().size(), 1u);
    EXPECT_EQ(log->lines()[0].level, platform::LogLevel::warning);
    EXPECT_NE(log->lines()[0].text.find("\"Level3.txt\""), std::string::npos);
}

TEST_F(SaveStoreTest, UnreadableFilesWarnWithKeyAndReasonAndGiveTheDefault) {
    // An empty file and a lone mark decode to zero bytes, so they fail on length and not as bad
    // Base64. The 64 letters in "short" are valid Base64 for 48 bytes, still below the 64 that
    // salt and IV need.
    const struct {
        const char* key;
        std::string content;
        const char* reason;
    } cases[] = {
        {"bom_only", "\xEF\xBB\xBF", "shorter than salt and IV"},
        {"empty", "", "shorter than salt and IV"},
        {"not_base64", "\xEF\xBB\xBF***", "not Base64"},
        {"short", std::string("\xEF\xBB\xBF") + std::string(64, 'A'), "shorter than salt and IV"},
    };
    for (const auto& c : cases) write(c.key, c.content);
    std::filesystem::create_directory(folder.path() / "a_folder");
    for (const auto& c : cases) {
        EXPECT_EQ(SaveStore::Load<std::int64_t>(c.key), 0);
        // takeNew returns just the lines added since the previous call, so each case is checked
        // against its own warning.
        const auto lines = log->takeNew();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].text.find(std::string("\"") + c.key + "\""), std::string::npos) << lines[0].text;
        EXPECT_NE(lines[0].text.find(c.reason), std::string::npos) << lines[0].text;
    }
    // A folder under the key's name cannot be read as a file and counts as unreadable too, with
    // one line in the log.
    EXPECT_EQ(SaveStore::Load<Text>("a_folder"), std::nullopt);
    EXPECT_EQ(log->takeNew().size(), 1u);
}

TEST_F(SaveStoreTest, FileWrittenWithAnotherPasswordDoesNotLoad) {
    SaveStore::setPassword("Falsch1234");
    ASSERT_TRUE(SaveStore::Save("Geld3.txt", std::int64_t{1000}));
    SaveStore::setPassword(gamePassword);
    EXPECT_EQ(SaveStore::Load<std::int64_t>("Geld3.txt"), 0);
    ASSERT_EQ(log->lines().size(), 1u);
    EXPECT_EQ(log->lines()[0].level, platform::LogLevel::warning);
    // With the matching password the file loads again, so the failed load above left it untouched.
    SaveStore::setPassword("Falsch1234");
    EXPECT_EQ(SaveStore::Load<std::int64_t>("Geld3.txt"), 1000);
}

TEST_F(SaveStoreTest, FailedSaveReportsTheKeyAndKeepsTheOldFile) {
    ASSERT_TRUE(SaveStore::Save("Geld3.txt", std::int64_t{42}));
    const std::string before = content("Geld3.txt");

    // The write of the new content fails.
    const bool saved = withFullDisk([] { return SaveStore::Save("Geld3.txt", std::int64_t{43}); });

    EXPECT_FALSE(saved);
    // The old file can survive a failed write only if the new content goes somewhere else first
    // and takes the old one's place afterwards. Comparing bytes shows that it was not even
    // rewritten with the same value.
    EXPECT_EQ(content("Geld3.txt"), before);
    EXPECT_EQ(folderNames(), std::vector<std::string>{"Geld3.txt"});  // no temporary file left
    ASSERT_EQ(log->lines().size(), 1u);
    EXPECT_EQ(log->lines()[0].level, platform::LogLevel::error);
    EXPECT_NE(log->lines()[0].text.find("\"Geld3.txt\""), std::string::npos) << log->lines()[0].text;
    EXPECT_EQ(SaveStore::Load<std::int64_t>("Geld3.txt"), 42);
}

TEST_F(SaveStoreTest, SaveFailsCleanlyWhereNoFileCanBe) {
    std::filesystem::create_directory(folder.path() / "Etagen");  // a folder in the file's place
    write("Datei", "x");                                          // a file in a folder's place
    EXPECT_FALSE(SaveStore::Save("Etagen", std::int32_t{1}));
    EXPECT_FALSE(SaveStore::Save("Datei/Name", Text{"a"}));
    // Neither attempt leaves a temporary file or a partly created folder behind.
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"Datei", "Etagen"}));
    ASSERT_EQ(log->lines().size(), 2u);
    EXPECT_EQ(log->lines()[0].level, platform::LogLevel::error);
    EXPECT_NE(log->lines()[0].text.find("\"Etagen\""), std::string::npos);
    EXPECT_NE(log->lines()[1].text.find("\"Datei/Name\""), std::string::npos);
}

// An empty key is a mistake in the calling code, so it throws instead of giving false or a default
// as a missing or unreadable file does.
TEST_F(SaveStoreTest, EmptyKeyIsAnArgumentError) {
    EXPECT_THROW(SaveStore::Exists(""), std::invalid_argument);
    EXPECT_THROW(SaveStore::Save("", true), std::invalid_argument);
    EXPECT_THROW(SaveStore::Load<bool>(""), std::invalid_argument);
}

TEST_F(SaveStoreTest, SaveOutsideABatchIsInPlaceAtOnce) {
    ASSERT_TRUE(SaveStore::Save("Geld3.txt", std::int64_t{1}));
    const std::string first = content("Geld3.txt");
    ASSERT_TRUE(SaveStore::Save("Geld3.txt", std::int64_t{2}));
    EXPECT_NE(content("Geld3.txt"), first);
    EXPECT_EQ(SaveStore::Load<std::int64_t>("Geld3.txt"), 2);
}

TEST_F(SaveStoreTest, ABatchPutsAllItsFilesInPlaceWhenTheOutermostOneCommits) {
    ASSERT_TRUE(SaveStore::Save("Geld3.txt", std::int64_t{1}));
    const std::string old = content("Geld3.txt");
    SaveStore::Batch batch;
    ASSERT_TRUE(SaveStore::Save("Geld3.txt", std::int64_t{7}));
    {
        SaveStore::Batch inner;
        ASSERT_TRUE(SaveStore::Save("Etagen", std::int32_t{2}));
        // An inner commit succeeds without putting anything in place; its files wait for the
        // outermost batch.
        EXPECT_TRUE(inner.commit());
    }
    // Nothing is in place yet, but the store already answers with the saved values.
    EXPECT_EQ(content("Geld3.txt"), old);
    EXPECT_FALSE(platform::pathExists(folder.path() / "Etagen"));
    EXPECT_TRUE(SaveStore::Exists("Etagen"));
    EXPECT_EQ(SaveStore::Load<std::int64_t>("Geld3.txt"), 7);
    EXPECT_EQ(SaveStore::Load<std::int32_t>("Etagen"), 2);

    EXPECT_TRUE(batch.commit());
    EXPECT_TRUE(batch.commit());  // committing again changes nothing
    EXPECT_NE(content("Geld3.txt"), old);
    EXPECT_EQ(SaveStore::Load<std::int64_t>("Geld3.txt"), 7);
    EXPECT_EQ(SaveStore::Load<std::int32_t>("Etagen"), 2);
    EXPECT_TRUE(log->lines().empty());
}

// The autosave's way: every value encoded on a thread of its own, then saved in one batch.
TEST_F(SaveStoreTest, ValuesEncodedOnOtherThreadsSaveAsSaveWould) {
    // Sized before the threads start, so each one writes to its own element and nothing is
    // reallocated. That is why no lock is needed.
    std::vector<SaveStore::Encoded> encoded(3);
    {
        std::vector<std::thread> threads;
        threads.emplace_back([&] { encoded[0] = SaveStore::Encode("Geld3.txt", std::int64_t{41}); });
        threads.emplace_back([&] { encoded[1] = SaveStore::Encode("Name", Text{"Turm"}); });
        threads.emplace_back([&] { encoded[2] = SaveStore::Encode("XP3.txt", 2.5f); });
        // The results may be read only after the join, and destroying a thread that was not joined
        // would end the process.
        for (auto& thread : threads) thread.join();
    }
    EXPECT_FALSE(SaveStore::Exists("Geld3.txt"));  // nothing is written until it is saved
    SaveStore::Batch batch;
    for (const auto& value : encoded) ASSERT_TRUE(SaveStore::Save(value));
    ASSERT_TRUE(batch.commit());
    EXPECT_EQ(SaveStore::Load<std::int64_t>("Geld3.txt"), 41);
    EXPECT_EQ(SaveStore::Load<Text>("Name"), Text{"Turm"});
    EXPECT_EQ(SaveStore::Load<float>("XP3.txt"), 2.5f);

    // A value that cannot be encoded fails its save, naming the key and the cause.
    SaveStore::setPassword(std::nullopt);
    // The store's own password is cleared above and the settings are emptied here, so encoding
    // finds no password at all.
    platform::settings() = platform::Settings{};
    // Encode does not report the failure itself. It returns a value without content, and the Save
    // that receives it fails and logs the cause.
    const auto unencoded = SaveStore::Encode("Geld3.txt", std::int64_t{42});
    EXPECT_FALSE(unencoded.content);
    EXPECT_FALSE(SaveStore::Save(unencoded));
    EXPECT_TRUE(log->contains(platform::LogLevel::error, "SaveStore: cannot save key \"Geld3.txt\": the save password setting is missing"));
    SaveStore::setPassword(gamePassword);
    EXPECT_EQ(SaveStore::Load<std::int64_t>("Geld3.txt"), 41);
}

TEST_F(SaveStoreTest, ABatchClosedByItsEndCommitsToo) {
    {
        SaveStore::Batch batch;
        ASSERT_TRUE(SaveStore::Save("Namehaben", true));
    }
    std::string text;
    // Reads the disk directly, because Load also answers with values that are still waiting in a
    // batch.
    EXPECT_TRUE(platform::readWholeFile(folder.path() / "Namehaben", text).ok());
    EXPECT_TRUE(SaveStore::Load<bool>("Namehaben"));
}

TEST_F(SaveStoreTest, ABatchWhoseCommitFailsReportsTheKeysAndNoKeyChanges) {
    ASSERT_TRUE(SaveStore::Save("Geld3.txt", std::int64_t{42}));
    ASSERT_TRUE(SaveStore::Save("Name", Text{"Alt"}));
    SaveStore::Batch batch;
    ASSERT_TRUE(SaveStore::Save("Geld3.txt", std::int64_t{43}));
    ASSERT_TRUE(SaveStore::Save("Etagen", std::int32_t{5}));
    ASSERT_TRUE(SaveStore::Save("Name", Text{"Turm"}));
    // Before the commit a folder takes one key's place and another key's new file vanishes.
    std::filesystem::create_directory(folder.path() / "Etagen");
    // The pending content of a key lies beside it under this name. The result of remove is
    // ignored, so if the naming changes, the check for "Geld3.txt" in the errors is what fails.
    std::filesystem::remove(folder.path() / ".Geld3.txt.tmp-spare");

    EXPECT_FALSE(batch.commit());
    EXPECT_EQ(SaveStore::Load<std::int64_t>("Geld3.txt"), 42);
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "Etagen"));
    EXPECT_EQ(SaveStore::Load<Text>("Name"), Text{"Alt"});  // all or nothing
    // The spare files of all three keys are gone after the failed commit.
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"Etagen", "Geld3.txt", "Name"}));
    std::string errors;
    for (const auto& line : log->lines()) {
        EXPECT_EQ(line.level, platform::LogLevel::error) << line.text;
        errors += line.text + "\n";
    }
    EXPECT_NE(errors.find("\"Geld3.txt\""), std::string::npos) << errors;
    EXPECT_NE(errors.find("\"Etagen\""), std::string::npos) << errors;
    // "Name" had no problem of its own, so it is not reported although its new value was dropped
    // with the others.
    EXPECT_EQ(errors.find("\"Name\""), std::string::npos) << errors;
}

TEST_F(SaveStoreTest, EncodedFileReadsWithoutItsMarkAndWithATrailingLineBreak) {
    ASSERT_TRUE(SaveStore::Save("Namehaben", true));
    const std::string encoded = content("Namehaben");
    // Cuts off the three-byte mark, leaving bare Base64.
    write("ohne_mark", encoded.substr(3));
    write("zeilenende", encoded + "\r\n");
    EXPECT_TRUE(SaveStore::Load<bool>("ohne_mark"));
    EXPECT_TRUE(SaveStore::Load<bool>("zeilenende"));
    EXPECT_TRUE(log->lines().empty());
}
