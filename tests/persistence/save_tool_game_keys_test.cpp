// The save tool knows the game's keys and their types from the key table.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "persistence/SaveStore.h"
#include "persistence/save_keys.h"
#include "persistence/save_worker.h"
#include "persistence/temp_save_folder.h"
#include "save_tool.h"

namespace {

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

class SaveToolGameKeys : public ::testing::Test {
protected:
    // Passes no folder option: the tool and the store both use the data folder that the fixture
    // has set up.
    ToolRun run(std::vector<std::string> args) {
        std::istringstream in;
        std::ostringstream out, err;
        const int status = savetool::run(args, in, out, err);
        return {status, out.str(), err.str()};
    }
    void saveWholeGame() {
        ASSERT_TRUE(persistence::saveSnapshot(persistence::takeSnapshot()));
    }

    TempSaveFolder folder;
};

TEST_F(SaveToolGameKeys, KeysListsTheTableInSaveOrderWithTypes) {
    const auto listed = run({"keys"});
    EXPECT_EQ(listed.status, 0);
    std::istringstream lines(listed.out);
    std::string line;
    // Walks the table and the output in step, so a missing, extra or reordered line fails here or
    // at the getline after the loop.
    for (const auto& row : persistence::savedKeys()) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line, std::string(row.key) + "\t" + std::string(persistence::typeName(row.variable)));
    }
    EXPECT_FALSE(std::getline(lines, line));
    EXPECT_NE(listed.out.find("Geld3.txt\tlong\n"), std::string::npos);
    EXPECT_NE(listed.out.find("Lautstaercke\tfloat\n"), std::string::npos);
}

TEST_F(SaveToolGameKeys, CheckShowsWhatTheNextStartLoads) {
    saveWholeGame();
    const auto whole = run({"check"});
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_NE(whole.out.find("erst.txt\tbool\ttrue\n"), std::string::npos) << whole.out;
    // A null text is a saved value and counts as present, unlike the removed key below, which
    // shows as missing.
    EXPECT_NE(whole.out.find("Name\ttext\tnull\n"), std::string::npos) << whole.out;

    // One key is removed and one overwritten with text that is no save file. Both are reported in
    // their place in the listing, and either is a reason for status 1.
    std::filesystem::remove(SaveStore::pathOf("Etagen"));
    std::ofstream(SaveStore::pathOf("XP3.txt")) << "kaputt";
    const auto broken = run({"check"});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.out.find("Etagen\tint\tmissing\n"), std::string::npos) << broken.out;
    EXPECT_NE(broken.out.find("XP3.txt\tfloat\tunreadable: "), std::string::npos) << broken.out;
}

TEST_F(SaveToolGameKeys, SetTakesAGameKeysTypeAndRefusesAnother) {
    // No type is given, so the tool takes long from the key table. The number is 2^53 + 1 and
    // would not survive a detour through a double.
    EXPECT_EQ(run({"set", "Geld3.txt", "9007199254740993"}).status, 0);
    EXPECT_EQ(run({"get", "Geld3.txt"}).out, "9007199254740993\n");
    const auto wrong = run({"set", "Geld3.txt", "text", "viel"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("the game reads key \"Geld3.txt\" as long"), std::string::npos) << wrong.err;
    // A key outside the table has no known type, so leaving the type out is a usage error.
    EXPECT_EQ(run({"set", "kein-spielwert", "5"}).status, 2);

    // A file of the wrong type, written as a plain file: get says the game would not read it.
    EXPECT_EQ(run({"encode", "bool", "true", SaveStore::pathOf("Level3.txt").string()}).status, 0);
    const auto mismatch = run({"get", "Level3.txt"});
    // The value is still printed, because the file itself is sound; the status and the message on
    // err tell that the game expects an int.
    EXPECT_EQ(mismatch.status, 1);
    EXPECT_EQ(mismatch.out, "true\n");
    EXPECT_NE(mismatch.err.find("reads this key as int"), std::string::npos) << mismatch.err;
}

}  // namespace
