/*
 * Calls the save tool in-process through savetool::run, with string streams in place of the
 * terminal, and checks exit status, output and messages. The fixture's run() puts the test's
 * folder in front of the arguments, and SaveStore works on the same folder, so values written by
 * the tool can be read by the store and the other way round. Two tests need more than that: one
 * acts as another user, and one starts the real binary in a child process because a file-size
 * limit and its signal act on a whole process. The last test adds a second thread to show a write
 * waiting for the folder.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "persistence/other_user.h"
#include "persistence/save_file_codec.h"
#include "persistence/temp_save_folder.h"
#include "platform/files.h"
#include "platform/folder_locks.h"
#include "save_tool.h"

namespace {

// In the cases here status 0 means done, 1 that the data or the file system stood in the way, and
// 2 that the call itself was wrong.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

class SaveToolTest : public ::testing::Test {
protected:
    ToolRun run(std::vector<std::string> args, const std::string& input = "") {
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        // The option goes in front because options count only before the command. A test's own
        // options follow it and still precede the command. args is a copy, so the caller's list
        // stays as it was.
        args.insert(args.begin(), {"--data-dir", folder.path().string()});
        const int status = savetool::run(args, in, out, err);
        return {status, out.str(), err.str()};
    }
    // Encodes any payload the regular way, so the file decrypts without trouble and the payload
    // itself is what the tool has to judge.
    void writePayload(const std::string& key, const std::string& payload) const {
        const auto encoded = persistence::encodeSaveFile(payload, "Pfand12345", *persistence::freshCipherInputs());
        ASSERT_TRUE(platform::replaceWholeFile(folder.path() / key, *encoded).ok());
    }

    TempSaveFolder folder;
};

// Ends with a slash because the tests append file names directly.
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
    // The list is sorted by key, not by the order of saving. Values appear as JSON: the float 150
    // gets its ".0", a null text is null without quotes, and a letter beyond ASCII becomes an
    // escape.
    EXPECT_EQ(listed.out,
              "Etagen\t-5\nGeld3.txt\t9007199254740993\nHilfsbool.txt\ttrue\nName\t\"Turm \\u00fcber\"\n"
              "Namemerken\tnull\nXP3.txt\t150.0\n");
}

TEST_F(SaveToolTest, DecodePrintsTheJsonTextOfAKnownFile) {
    const auto decoded = run({"decode", vectors + "18_text_eacute_emoji.txt"});
    EXPECT_EQ(decoded.status, 0);
    // The emoji is U+1F600, too large for one four-digit escape, so it is written as the pair d83d
    // and de00.
    EXPECT_EQ(decoded.out, "\"\\u00e9\\ud83d\\ude00\"\n");
}

TEST_F(SaveToolTest, EncodeWritesAFileTheStoreReads) {
    // encode takes a file path, not a key. This path is where the store looks for "Lautstaercke",
    // so Load can read the result.
    const std::string file = (folder.path() / "Lautstaercke").string();
    EXPECT_EQ(run({"encode", "float", "0.75", file}).status, 0);
    EXPECT_EQ(SaveStore::Load<float>("Lautstaercke"), 0.75f);
    EXPECT_EQ(run({"decode", file}).out, "0.75\n");
}

TEST_F(SaveToolTest, ProblemsGiveAClearMessageAndANonZeroStatus) {
    // 2147483648 is one more than a 32-bit integer holds, and "12abc" must not pass as 12. With
    // the empty list the tool still receives the folder option from run(), so it is the command
    // that is missing.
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
        // A refused set must fail before it writes, so the key stays absent through every case.
        EXPECT_FALSE(SaveStore::Exists("Etagen"));
    }
}

TEST_F(SaveToolTest, ListReportsABadFileAndStillListsTheRest) {
    EXPECT_EQ(run({"set", "Etagen", "int", "3"}).status, 0);
    std::filesystem::copy_file(vectors + "bad/06_flipped_byte_ciphertext.txt", folder.path() / "kaputt");
    const auto listed = run({"list"});
    EXPECT_EQ(listed.status, 1);
    // Good values go to out and the complaint goes to err, so one bad file neither stops the list
    // nor mixes into it.
    EXPECT_EQ(listed.out, "Etagen\t3\n");
    EXPECT_NE(listed.err.find("kaputt"), std::string::npos);
}

TEST_F(SaveToolTest, OtherPasswordIsUsedAndNeverPrinted) {
    EXPECT_EQ(run({"--password", "Geheim9876", "set", "Etagen", "int", "9"}).status, 0);
    // Without the option the usual password applies and cannot open the file.
    const auto wrong = run({"get", "Etagen"});
    EXPECT_EQ(wrong.status, 1);
    const auto right = run({"--password", "Geheim9876", "get", "Etagen"});
    EXPECT_EQ(right.out, "9\n");
    for (const auto& r : {wrong, right}) {
        EXPECT_EQ(r.out.find("Geheim9876"), std::string::npos);
        EXPECT_EQ(r.err.find("Geheim9876"), std::string::npos);
    }
}

TEST_F(SaveToolTest, APayloadThatIsNotJsonIsAnErrorAsInTheGame) {
    writePayload("kein_json", "hello world");
    // Starts with a valid number, so the reader has to look at the whole payload and refuse what
    // follows the first value.
    writePayload("zwei_zahlen", "1 2");
    ASSERT_EQ(run({"set", "Etagen", "int", "3"}).status, 0);
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"get", "kein_json"}, {"get", "zwei_zahlen"}, {"decode", (folder.path() / "kein_json").string()}}) {
        const auto result = run(args);
        EXPECT_EQ(result.status, 1) << args[1];
        // The invalid text is not printed, not even in part.
        EXPECT_EQ(result.out, "") << args[1];
        EXPECT_NE(result.err.find("does not hold valid JSON"), std::string::npos) << result.err;
    }
    const auto listed = run({"list"});
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(listed.out, "Etagen\t3\n");
}

TEST_F(SaveToolTest, ControlCharactersNeverReachTheTerminalRaw) {
    // A saved text with a terminal escape sequence, and a file name holding one.
    EXPECT_EQ(run({"set", "Name", "text", "\x1b[2Jrot\x07"}).out.find('\x1b'), std::string::npos);
    // Saved through the store, so the raw control characters really are in the file name that the
    // list has to show.
    ASSERT_TRUE(SaveStore::Save("a\x1b]0;b\x07", true));
    EXPECT_EQ(run({"get", "Name"}).out, "\"\\u001b[2Jrot\\a\"\n");
    const auto listed = run({"list"});
    EXPECT_EQ(listed.out, "Name\t\"\\u001b[2Jrot\\a\"\na\\x1b]0;b\\x07\ttrue\n");
    // The message repeats the key that was asked for, so it has to be escaped there too.
    const auto missing = run({"get", "fehlt\x1b[31m"});
    EXPECT_EQ(missing.err.find('\x1b'), std::string::npos) << missing.err;
}

TEST_F(SaveToolTest, OptionsCountOnlyBeforeTheCommand) {
    const auto elsewhere = folder.path() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    // After the command, "--data-dir" is an ordinary argument. set therefore sees five of them and
    // refuses, and the other folder stays empty.
    const auto moved = run({"set", "Etagen", "text", "V", "--data-dir", elsewhere.string()});
    EXPECT_EQ(moved.status, 2);
    EXPECT_NE(moved.err.find("wrong number of arguments"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));

    // "--data-dir" after the command is the text to encode.
    const auto file = (folder.path() / "out").string();
    EXPECT_EQ(run({"encode", "text", "--data-dir", file}).status, 0);
    EXPECT_EQ(run({"decode", file}).out, "\"--data-dir\"\n");

    std::ostringstream out, err;
    std::istringstream in;
    // Calls the tool directly, because run() would put its own folder option in front.
    EXPECT_EQ(savetool::run({"--data-dir", "", "list"}, in, out, err), 2);
    EXPECT_NE(err.str().find("--data-dir needs a folder, not an empty text"), std::string::npos) << err.str();
}

TEST_F(SaveToolTest, ThePasswordCanComeFromTheEnvironmentOrStandardInput) {
    ::setenv("PFAND_SAVE_PASSWORD", "Geheim9876", 1);
    EXPECT_EQ(run({"set", "Etagen", "int", "9"}).status, 0);
    ::unsetenv("PFAND_SAVE_PASSWORD");
    // With the variable gone the usual password is back, and it does not fit this file.
    EXPECT_EQ(run({"get", "Etagen"}).status, 1);
    EXPECT_EQ(run({"--password-stdin", "get", "Etagen"}, "Geheim9876\n").out, "9\n");
    // The whole line ending is dropped; a leftover carriage return would make the password a
    // different one.
    EXPECT_EQ(run({"--password-stdin", "get", "Etagen"}, "Geheim9876\r\n").out, "9\n");
    // Empty input gives no password and the next call names two sources; both are usage errors and
    // the tool does not pick one.
    EXPECT_EQ(run({"--password-stdin", "get", "Etagen"}, "").status, 2);
    EXPECT_EQ(run({"--password-stdin", "--password", "x", "get", "Etagen"}, "y\n").status, 2);
    const auto help = run({"help"});
    EXPECT_NE(help.out.find("PFAND_SAVE_PASSWORD"), std::string::npos);
    EXPECT_NE(help.out.find("--password-stdin"), std::string::npos);
}

TEST_F(SaveToolTest, AnUnreadableSaveFolderIsReportedAsSuch) {
    ASSERT_EQ(run({"set", "Etagen", "int", "3"}).status, 0);
    ::chmod(folder.path().c_str(), 0);
    // Root may enter a folder whatever its mode, so the check runs as another user. The lambda
    // hands its verdict back as a number, 0 meaning that the tool answered as it should.
    const int status = asOtherUser([&] {
        const auto result = run({"get", "Etagen"});
        // A folder that cannot be searched says nothing about the key, so "no value is saved"
        // would be a wrong answer here.
        const bool said = result.err.find("Permission denied") != std::string::npos &&
                          result.err.find("no value is saved") == std::string::npos;
        return result.status == 1 && said ? 0 : 1;
    });
    ::chmod(folder.path().c_str(), 0700);
    EXPECT_EQ(status, 0);
}

TEST_F(SaveToolTest, HugeFilesAndPipesGiveAClearError) {
    // Opening a pipe that nobody writes to would block, so the tool has to notice what it is
    // before reading.
    ASSERT_EQ(::mkfifo((folder.path() / "Etagen").c_str(), 0600), 0);
    std::ofstream(folder.path() / "Geld3.txt").close();
    // Makes the file 64 GiB long without writing any data, so a reader that does not check the
    // size first would try to load all of it.
    std::filesystem::resize_file(folder.path() / "Geld3.txt", std::uintmax_t{64} << 30);
    const auto pipe = run({"get", "Etagen"});
    EXPECT_EQ(pipe.status, 1);
    EXPECT_NE(pipe.err.find("not a regular file"), std::string::npos) << pipe.err;
    const auto huge = run({"get", "Geld3.txt"});
    EXPECT_EQ(huge.status, 1);
    EXPECT_NE(huge.err.find("larger than"), std::string::npos) << huge.err;
}

TEST_F(SaveToolTest, AFailedSetLeavesNoFolderBehind) {
    // The key ends in a slash and has no file name. It must be refused before the folder "a" is
    // created.
    const auto result = run({"set", "a/", "text", "x"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("does not name a file"), std::string::npos) << result.err;
    // Only the lock that the write took on the folder, as every write does.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename(), platform::ownerLockName);
}

TEST_F(SaveToolTest, AFileSizeLimitIsReportedNotFatal) {
    // The real binary under a file-size limit, with the signal at its default action;
    // its messages come through a pipe, which the limit does not cover.
    int messages[2];
    // The child writes its messages to one end and the parent reads the other.
    ASSERT_EQ(::pipe(messages), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_DFL);
        // Sixteen bytes is less than any encoded save file: the mark and the Base64 of at least 96
        // bytes already come to 131.
        rlimit tiny{16, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &tiny);
        ::dup2(messages[1], STDERR_FILENO);
        const std::string dir = folder.path().string();
        ::execl(PFAND_BINARY, "pfand", "save", "--data-dir", dir.c_str(), "set", "Name", "text", "lang genug", nullptr);
        ::_exit(127);
    }
    ::close(messages[1]);
    std::string message;
    char buffer[256];
    // Reads until the end of the pipe, which comes only because the parent closed its own writing
    // end above. Waiting for the child before reading could hang if its messages filled the pipe.
    for (ssize_t got; (got = ::read(messages[0], buffer, sizeof buffer)) > 0;) message.append(buffer, got);
    ::close(messages[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // With the signal at its default action the limit would kill the process, so a normal exit
    // shows that the program deals with it. Status 127 would mean that the binary could not be
    // started.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Name"));
}

// While a game owns the save folder its next save would silently undo a write, so
// the tool refuses to write (or, with --wait, waits for the game to end); reading
// goes on meanwhile.
TEST_F(SaveToolTest, WritesWaitForOrRefuseAGameThatOwnsTheFolderAndReadsGoOn) {
    ASSERT_EQ(run({"set", "Geld3.txt", "5"}).status, 0);
    platform::FolderOwnership game;
    ASSERT_EQ(game.take(folder.path(), platform::FolderOwnership::Wait::no), platform::FolderOwnership::Outcome::owned);
    // Both forms of set are tried, with the type taken from the key table and with the type given.
    for (const auto& args : std::vector<std::vector<std::string>>{{"set", "Geld3.txt", "6"}, {"set", "Geld3.txt", "long", "6"}}) {
        const auto refused = run(args);
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find(platform::alreadyRunning(folder.path())), std::string::npos) << refused.err;
    }
    EXPECT_EQ(run({"get", "Geld3.txt"}).out, "5\n");
    // Only the output is checked: the other keys of the game are not saved here, so check does not
    // end with status 0.
    EXPECT_NE(run({"check"}).out.find("Geld3.txt\tlong\t5\n"), std::string::npos);
    EXPECT_EQ(run({"list"}).out, "Geld3.txt\t5\n");

    std::atomic<bool> released{false};
    std::atomic<bool> doneBeforeRelease{false};
    // A plain object is enough: the thread writes it and the test reads it only after the join.
    ToolRun waited{};
    std::thread tool([&] {
        waited = run({"--wait", "set", "Geld3.txt", "7"});
        // released is set before the folder is let go, so a write that truly waited finds it true
        // and this stays false.
        doneBeforeRelease = !released;
    });
    // Gives the tool time to reach the waiting point. On a slow machine it may start later, which
    // makes the check weaker but does not make it fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    released = true;
    game.release();
    tool.join();
    EXPECT_EQ(waited.status, 0) << waited.err;
    EXPECT_FALSE(doneBeforeRelease);
    EXPECT_EQ(SaveStore::Load<std::int64_t>("Geld3.txt"), 7);
}
