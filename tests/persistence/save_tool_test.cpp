#include <gtest/gtest.h>

#include <sstream>

#include "persistence/temp_save_folder.h"
#include "save_tool.h"

namespace {

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

class SaveToolTest : public ::testing::Test {
protected:
    ToolRun run(std::vector<std::string> args) {
        std::ostringstream out;
        std::ostringstream err;
        args.insert(args.begin(), {"--data-dir", folder.path().string()});
        const int status = savetool::run(args, out, err);
        return {status, out.str(), err.str()};
    }

    TempSaveFolder folder;
};

const std::string vectors = std::string(PFAND_TEST_DATA_DIR) + "/save-vectors/";

}  // namespace

TEST_F(SaveToolTest, SetThenGetAndListShowTheJsonValues) {
    EXPECT_EQ(run({"set", "Geld3.txt", "long", "9007199254740993"}).status, 0);
    EXPECT_EQ(run({"set", "XP3.txt", "float", "150"}).status, 0);
    EXPECT_EQ(run({"set", "Name", "text", "Turm \xC3\xBC" "ber"}).status, 0);
    EXPECT_EQ(run({"set", "Namemerken", "text", "--null"}).status, 0);
    EXPECT_EQ(run({"set", "Hilfsbool.txt", "bool", "true"}).status, 0);
    EXPECT_EQ(run({"set", "Etagen", "int", "-5"}).status, 0);

    EXPECT_EQ(run({"get", "Geld3.txt"}).out, "9007199254740993\n");
    EXPECT_EQ(SaveStore::Load<float>("XP3.txt"), 150.0f);
    EXPECT_EQ(SaveStore::Load<SaveStore::Text>("Namemerken"), std::nullopt);

    const auto listed = run({"list"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out,
              "Etagen\t-5\nGeld3.txt\t9007199254740993\nHilfsbool.txt\ttrue\nName\t\"Turm \\u00fcber\"\n"
              "Namemerken\tnull\nXP3.txt\t150.0\n");
}

TEST_F(SaveToolTest, DecodePrintsTheJsonTextOfAKnownFile) {
    const auto decoded = run({"decode", vectors + "18_text_eacute_emoji.txt"});
    EXPECT_EQ(decoded.status, 0);
    EXPECT_EQ(decoded.out, "\"\\u00e9\\ud83d\\ude00\"\n");
}

TEST_F(SaveToolTest, EncodeWritesAFileTheStoreReads) {
    const std::string file = (folder.path() / "Lautstaercke").string();
    EXPECT_EQ(run({"encode", "float", "0.75", file}).status, 0);
    EXPECT_EQ(SaveStore::Load<float>("Lautstaercke"), 0.75f);
    EXPECT_EQ(run({"decode", file}).out, "0.75\n");
}

TEST_F(SaveToolTest, ProblemsGiveAClearMessageAndANonZeroStatus) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"get", "Geld3.txt"}, 1, "no value is saved under key \"Geld3.txt\""},
        {{"decode", vectors + "bad/08_other_password.txt"}, 1, "does not decrypt"},
        {{"decode", vectors + "bad/09_not_base64.txt"}, 1, "not Base64"},
        {{"decode", "/no/such/file"}, 1, "no such file"},
        {{"set", "Etagen", "double", "1"}, 2, "unknown type \"double\""},
        {{"set", "Etagen", "int", "12abc"}, 2, "not a 32-bit integer"},
        {{"set", "Etagen", "int", "2147483648"}, 2, "not a 32-bit integer"},
        {{"set", "Etagen", "bool", "yes"}, 2, "true or false"},
        {{"get"}, 2, "wrong number of arguments"},
        {{}, 2, "no command"},
        {{"--colour", "x", "list"}, 2, "unknown option --colour"},
    };
    for (const auto& c : cases) {
        const auto result = run(c.args);
        EXPECT_EQ(result.status, c.status) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("Pfand12345"), std::string::npos);
        EXPECT_FALSE(SaveStore::Exists("Etagen"));
    }
}

TEST_F(SaveToolTest, ListReportsABadFileAndStillListsTheRest) {
    EXPECT_EQ(run({"set", "Etagen", "int", "3"}).status, 0);
    std::filesystem::copy_file(vectors + "bad/06_flipped_byte_ciphertext.txt", folder.path() / "kaputt");
    const auto listed = run({"list"});
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(listed.out, "Etagen\t3\n");
    EXPECT_NE(listed.err.find("kaputt"), std::string::npos);
}

TEST_F(SaveToolTest, OtherPasswordIsUsedAndNeverPrinted) {
    EXPECT_EQ(run({"--password", "Geheim9876", "set", "Etagen", "int", "9"}).status, 0);
    const auto wrong = run({"get", "Etagen"});
    EXPECT_EQ(wrong.status, 1);
    const auto right = run({"--password", "Geheim9876", "get", "Etagen"});
    EXPECT_EQ(right.out, "9\n");
    for (const auto& r : {wrong, right}) {
        EXPECT_EQ(r.out.find("Geheim9876"), std::string::npos);
        EXPECT_EQ(r.err.find("Geheim9876"), std::string::npos);
    }
}
