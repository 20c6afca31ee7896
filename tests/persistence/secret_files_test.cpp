// The online services' secrets in the data folder: in the save files' encoded
// form, readable by the owner only, and never in the clear or in the log.
#include "persistence/secret_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/debug_log.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "support/temp_data_folder.h"

namespace {

TEST(SecretFiles, ASecretIsKeptEncodedForTheOwnerOnlyAndReadBack) {
    TempDataFolder folder;
    platform::settings().set("save_password", "Pfand12345");
    auto log = std::make_shared<platform::RecordingLogSink>();
    platform::log::addSink(log);
    persistence::SecretFiles secrets(folder.path() / "game-services");
    const std::string secret = "d1c9e0f7a5b3c1d9e8f7a6b5c4d3e2f1a0b9c8d7e6f5a4b3c2d1e0f9a8b7c6d5";
    ASSERT_TRUE(secrets.write("device-key", secret));
    EXPECT_EQ(secrets.read("device-key"), secret);

    std::string content;
    ASSERT_TRUE(platform::readWholeFile(secrets.fileOf("device-key"), content).ok());
    EXPECT_EQ(content.find(secret), std::string::npos);
    EXPECT_EQ(content.find(secret.substr(0, 16)), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(secrets.fileOf("device-key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Another password (another game's folder) or a damaged file: nothing, and the log says which file, not what it held.
    platform::settings().set("save_password", "other");
    EXPECT_EQ(secrets.read("device-key"), std::nullopt);
    platform::settings().set("save_password", "Pfand12345");
    std::ofstream(secrets.fileOf("session-token")) << "not a secret file";
    EXPECT_EQ(secrets.read("session-token"), std::nullopt);
    EXPECT_EQ(secrets.read("recovery-code"), std::nullopt) << "never written";
    const auto lines = log->lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const platform::LogLine& l) {
        return l.level == platform::LogLevel::warning && l.text.find("session-token.secret cannot be read") != std::string::npos;
    }));
    for (const auto& line : log->takeNew()) EXPECT_EQ(line.text.find(secret.substr(0, 16)), std::string::npos) << line.text;

    secrets.erase("device-key");
    EXPECT_FALSE(platform::pathExists(secrets.fileOf("device-key")));
    platform::log::removeSink(log);
}

}  // namespace
