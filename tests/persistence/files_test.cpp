// The platform's file seam as the save store uses it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>

#include "persistence/temp_save_folder.h"
#include "platform/files.h"
#include "platform/folder_locks.h"

namespace {

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a function that returns void.
// A failed read is therefore reported and the test goes on with whatever the read left in the
// string.
std::string contentOf(const std::filesystem::path& file) {
    std::string content;
    EXPECT_TRUE(platform::readWholeFile(file, content).ok()) << file;
    return content;
}

// The names a listing shows, spares left out.
std::vector<std::string> listedNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        if (!platform::isReplacementLeftover(name)) names.push_back(name);
    }
    // A directory_iterator gives its entries in no specified order, so the names are sorted before
    // a test compares them with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Counts the spares too, unlike listedNames. The {} stands for a default-constructed iterator,
// which marks the end of the walk.
std::size_t allNames(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

}  // namespace

TEST(Files, EveryReplacementLeavesTheWholeNewContentAndAtMostASpare) {
    TempSaveFolder folder;
    const auto file = folder.path() / "Etagen";
    // From the third write on, each reuses a spare that holds an older, other-sized content.
    for (const char* content : {"first, longer content", "second", "3", "fourth and longest of them all", ""}) {
        ASSERT_TRUE(platform::replaceWholeFile(file, content).ok());
        EXPECT_EQ(contentOf(file), content);
        EXPECT_EQ(listedNames(folder.path()), std::vector<std::string>{"Etagen"});
        // The bound of two is Etagen itself plus one spare, however many replacements came before,
        // so spares must not pile up.
        EXPECT_LE(allNames(folder.path()), 2u);
    }
}

TEST(Files, FailuresAreResultsNamingThePath) {
    TempSaveFolder folder;
    // Starts non-empty so that the last check on it can show that a failed read clears the
    // caller's string instead of leaving old text in it.
    std::string content = "stale";
    const auto missing = platform::readWholeFile(folder.path() / "nichts", content);
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.error.find("nichts"), std::string::npos);
    EXPECT_TRUE(content.empty());

    const auto noFolder = platform::replaceWholeFile(folder.path() / "fehlt" / "Etagen", "x");
    EXPECT_FALSE(noFolder.ok());
    EXPECT_NE(noFolder.error.find("Etagen"), std::string::npos);
    // The failed replacement must not have created the missing parent folder on its way.
    EXPECT_FALSE(platform::pathExists(folder.path() / "fehlt"));
}

TEST(Files, StagedFilesTakeTheirPlacesTogetherAtTheCommit) {
    TempSaveFolder folder;
    const auto geld = folder.path() / "Geld3.txt";
    const auto etagen = folder.path() / "Etagen";
    const auto name = folder.path() / "Name";
    ASSERT_TRUE(platform::replaceWholeFile(geld, "old").ok());
    {
        platform::FileReplacements replacements;
        ASSERT_TRUE(replacements.stage(geld, "new").ok());
        ASSERT_TRUE(replacements.stage(etagen, "12").ok());
        ASSERT_TRUE(replacements.stage(name, "Turm").ok());
        ASSERT_TRUE(replacements.stage(geld, "newer").ok());  // staged again: the last content counts
        // Staged text can be read back through the set while the disk still shows the old state:
        // Geld3.txt holds "old" and Etagen does not exist yet.
        EXPECT_EQ(replacements.staged(geld), "newer");
        EXPECT_EQ(contentOf(geld), "old");
        EXPECT_FALSE(platform::pathExists(etagen));

        // commit returns the files that failed, so an empty result means that all three are in
        // place. After it the set no longer holds anything staged for Geld3.txt.
        EXPECT_TRUE(replacements.commit().empty());
        EXPECT_FALSE(replacements.staged(geld));
    }
    EXPECT_EQ(contentOf(geld), "newer");
    EXPECT_EQ(contentOf(etagen), "12");
    EXPECT_EQ(contentOf(name), "Turm");
    EXPECT_EQ(listedNames(folder.path()), (std::vector<std::string>{"Etagen", "Geld3.txt", "Name"}));
}

TEST(Files, ReplacementsThatAreDroppedOrFailKeepTheOldFiles) {
    TempSaveFolder folder;
    const auto geld = folder.path() / "Geld3.txt";
    const auto etagen = folder.path() / "Etagen";
    const auto name = folder.path() / "Name";
    for (const auto& file : {geld, name}) ASSERT_TRUE(platform::replaceWholeFile(file, "old").ok());
    {
        // This set leaves its scope without a commit, so its destruction alone has to drop the
        // staged text and leave Geld3.txt as it was.
        platform::FileReplacements dropped;
        ASSERT_TRUE(dropped.stage(geld, "new").ok());
    }
    EXPECT_EQ(contentOf(geld), "old");

    platform::FileReplacements replacements;
    ASSERT_TRUE(replacements.stage(geld, "new").ok());
    ASSERT_TRUE(replacements.stage(etagen, "12").ok());
    ASSERT_TRUE(replacements.stage(name, "Turm").ok());
    // Another save into the folder waits for this one, and fails once the bound has passed.
    platform::setFolderLockBound(std::chrono::milliseconds(50));
    // The open set holds the folder, even against a save from the same process. With the bound at
    // 50 ms the call gives up quickly and reports an error instead of hanging the test.
    EXPECT_NE(platform::replaceWholeFile(geld, "other").error.find("under way"), std::string::npos);
    // A folder takes one file's place, and another's new content vanishes before the commit.
    std::filesystem::create_directory(etagen);
    // The staged text of Geld3.txt waits under this name until the commit. If the naming changes,
    // remove finds nothing and merely returns false, and the test then fails further down because
    // Geld3.txt is no longer among the failures.
    std::filesystem::remove(folder.path() / ".Geld3.txt.tmp-spare");

    // All or nothing: the one file that could be put in place is not either.
    const auto failures = replacements.commit();
    // Three files were staged and two cannot be put in place; Name could be, but must stay "old"
    // and is not reported. Etagen is expected first although Geld3.txt was staged before it, so
    // the failures do not follow the staging order.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].path, etagen);
    EXPECT_EQ(failures[1].path, geld);
    EXPECT_NE(failures[1].error.find("Geld3.txt"), std::string::npos) << failures[1].error;
    EXPECT_EQ(contentOf(geld), "old");
    EXPECT_TRUE(std::filesystem::is_directory(etagen));
    EXPECT_EQ(contentOf(name), "old");
    EXPECT_EQ(listedNames(folder.path()), (std::vector<std::string>{"Etagen", "Geld3.txt", "Name"}));
}

TEST(Files, ADeviceOrSocketAtTheNameIsLeftInPlace) {
    TempSaveFolder folder;
    const auto socketPath = folder.path() / "sock";
    // Binding an AF_UNIX socket creates a node in the file system at its path. That node is all
    // the test needs, so nothing listens or connects.
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is an array of fixed size. The strict comparison leaves room for the terminating
    // zero that strcpy writes after the path.
    ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::vector<std::filesystem::path> names{socketPath};
    // A device node (the /dev/null of a root run) only where this user may make one.
    if (::mknod((folder.path() / "null").c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0) names.push_back(folder.path() / "null");
    for (const auto& name : names) {
        const auto result = platform::replaceWholeFile(name, "x");
        EXPECT_NE(result.error.find("a device or socket is in its place"), std::string::npos) << name << ": " << result.error;
        // Moving a new file over the name would succeed on a socket or device node and turn it
        // into a regular file, so the kind of file is checked as well as the error.
        EXPECT_FALSE(std::filesystem::is_regular_file(name)) << name;
    }
    EXPECT_EQ(listedNames(folder.path()).size(), names.size());
    ::close(listening);
}

TEST(Files, AFileAnotherProgramKeepsLockedIsReadAllTheSame) {
    TempSaveFolder folder;
    const auto file = folder.path() / "Geld3.txt";
    ASSERT_TRUE(platform::replaceWholeFile(file, "saved").ok());
    // A lock of its own open file conflicts with the reader's even in this process.
    platform::FileDescriptor other(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(other.get(), LOCK_EX), 0);
    // std::launch::async forces a separate thread. A deferred task would not start until get(),
    // and wait_for would then never report ready.
    auto read = std::async(std::launch::async, [&file] { return contentOf(file); });
    // The minute is an upper bound for slow machines; a read that does not block is ready long
    // before, and the wait ends as soon as it is.
    const bool done = read.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    other.close();  // lets a reader that waits for good finish, so the test ends either way
    EXPECT_TRUE(done) << "the read waited for another program's lock";
    EXPECT_EQ(read.get(), "saved");
}

TEST(Files, LeftoverNamesAreRecognised) {
    // Both the fixed ending "spare" and a varying one count as leftovers, while a leading dot
    // alone, as in ".hidden", does not.
    EXPECT_TRUE(platform::isReplacementLeftover(".Geld3.txt.tmp-spare"));
    EXPECT_TRUE(platform::isReplacementLeftover(".Geld3.txt.tmp-a1B2c3"));
    EXPECT_FALSE(platform::isReplacementLeftover("Geld3.txt"));
    EXPECT_FALSE(platform::isReplacementLeftover(".hidden"));
}
