// The platform's file seam as the save store uses it.
#include <gtest/gtest.h>

#include "persistence/temp_save_folder.h"
#include "platform/files.h"

TEST(Files, ReplaceWritesTheWholeContentAndLeavesNoTemporaryFile) {
    TempSaveFolder folder;
    const auto file = folder.path() / "Etagen";
    ASSERT_TRUE(platform::replaceWholeFile(file, "first, longer content").ok());
    ASSERT_TRUE(platform::replaceWholeFile(file, "second").ok());
    std::string content;
    ASSERT_TRUE(platform::readWholeFile(file, content).ok());
    EXPECT_EQ(content, "second");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(Files, FailuresAreResultsNamingThePath) {
    TempSaveFolder folder;
    std::string content = "stale";
    const auto missing = platform::readWholeFile(folder.path() / "nichts", content);
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.error.find("nichts"), std::string::npos);
    EXPECT_TRUE(content.empty());

    const auto noFolder = platform::replaceWholeFile(folder.path() / "fehlt" / "Etagen", "x");
    EXPECT_FALSE(noFolder.ok());
    EXPECT_NE(noFolder.error.find("Etagen"), std::string::npos);
    EXPECT_FALSE(platform::pathExists(folder.path() / "fehlt"));
    EXPECT_FALSE(platform::syncFolder(folder.path() / "fehlt").ok());
}

TEST(Files, LeftoverNamesAreRecognised) {
    EXPECT_TRUE(platform::isReplacementLeftover(".Geld3.txt.tmp-a1B2c3"));
    EXPECT_FALSE(platform::isReplacementLeftover("Geld3.txt"));
    EXPECT_FALSE(platform::isReplacementLeftover(".hidden"));
}
