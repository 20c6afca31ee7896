/*
 * Carries out one save command per call and returns its exit status. Tool::run parses the options,
 * settles the password into format_, then picks the command by its name and number of words.
 * Single files go through readJson and write, which use format_; restore, import and export work
 * on the whole game through SaveStore, which useStore must set up first. The commands list, check,
 * get and export read the folder under a FolderReading, while set, restore and import must first
 * get past ownFolder, whose lock stays in owner_ as long as the Tool lives.
 */
#include "save_tool.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

#include "persistence/SaveStore.h"
#include "persistence/backups.h"
#include "persistence/game_transfer.h"
#include "persistence/json_reader.h"
#include "persistence/save_file_io.h"
#include "persistence/save_folder_recovery.h"
#include "persistence/save_keys.h"
#include "platform/files.h"
#include "platform/folder_locks.h"
#include "platform/settings.h"
#include "terminal_text.h"
#include "value_argument.h"

namespace savetool {

namespace {

constexpr int succeeded = 0;
constexpr int fileProblem = 1;  // a missing key, a file that does not decode or cannot be written
constexpr int usageProblem = 2;

constexpr const char* passwordVariable = "PFAND_SAVE_PASSWORD";

constexpr const char* usageText =
    "usage: pfand save [OPTIONS] COMMAND\n"
    "  list                     every key of the save folder with its JSON value\n"
    "  keys                     the game's keys in save order, each with its type\n"
    "  check                    every game key: its type and JSON value, or why it is\n"
    "                           missing or unreadable (status 1 unless all are readable)\n"
    "  get KEY                  the JSON value saved under KEY\n"
    "  set KEY [TYPE] VALUE     saves VALUE under KEY in the encoded form; TYPE may be\n"
    "                           left out for a game key, and must be its type\n"
    "  decode FILE              the JSON text inside FILE\n"
    "  encode TYPE VALUE FILE   writes VALUE to FILE in the encoded form\n"
    "  backups                  the backups of the whole game, newest first: name, time\n"
    "                           (UTC), level and cash\n"
    "  restore NAME             puts the game of backup NAME in place of the saved one\n"
    "  export FILE              writes the whole saved game into FILE, a save bundle\n"
    "  import FILE              puts the game of the save bundle FILE in place of the\n"
    "                           saved one\n"
    "restore and import first keep the saved game as a backup, then replace every key\n"
    "at once: after a crash the folder holds the one game or the other, whole.\n"
    "TYPE is bool, int, long, float or text; a text VALUE is taken as it is, and --null\n"
    "in its place saves a missing text (JSON null).\n"
    "OPTIONS, only before COMMAND:\n"
    "  --data-dir DIR           the save folder (default: the game's)\n"
    "  --password-stdin         reads the password from the first line of standard input\n"
    "  --password P             the password (visible to other users in the process list;\n"
    "                           prefer --password-stdin or PFAND_SAVE_PASSWORD)\n"
    "  --wait                   set, restore and import wait until a game running on the\n"
    "                           save folder ends; without it, they refuse while one runs\n"
    "                           (status 1)\n"
    "Without either, the password is the environment variable PFAND_SAVE_PASSWORD, or\n"
    "else the save_password setting.\n"
    "list, check, get and export read while a game runs, never in the middle of one of\n"
    "its saves; decode and encode work on the named file alone.\n";

// An absent password means no option gave one, which sends run on to the environment and then the
// settings.
struct Invocation {
    std::optional<std::string> password;
    std::vector<std::string> words;  // the command and its arguments
};

// For names, paths and messages on their way to the terminal. JSON values go through terminalSafe
// as TextKind::json instead.
std::string shown(std::string_view text) { return terminalSafe(text, TextKind::name); }

// Made for a single run: wait_, format_ and owner_ are filled along the way and not reset.
class Tool {
public:
    Tool(std::istream& in, std::ostream& out, std::ostream& err) : in_(in), out_(out), err_(err) {}

    int run(const std::vector<std::string>& args) {
        auto invocation = parse(args);
        // parse has already printed what was wrong, so just the status is left to return.
        if (!invocation) return usageProblem;
        if (invocation->words.empty()) return usage("no command given");
        const auto& w = invocation->words;
        const std::string& command = w.front();
        // Answered before the password is looked for, so help works without one.
        if (command == "help" || command == "--help") {
            out_ << usageText;
            return succeeded;
        }
        auto password = invocation->password;
        if (!password) {
            // A variable that is set but empty counts as not set, and the search goes on to the
            // settings.
            if (const char* variable = std::getenv(passwordVariable); variable && *variable) password = variable;
        }
        if (!password) password = platform::settings().text("save_password");
        // This comes before the commands are told apart, so each of them needs a password, even
        // keys, which decodes nothing.
        if (!password) return problem("no save password: use --password-stdin, PFAND_SAVE_PASSWORD or the save_password setting");
        // readJson and write use this format directly; useStore passes the same password on to
        // SaveStore.
        format_ = {true, *password};

        // The count includes the command itself, so "set KEY 5" has three words and takes its type
        // from the game key, while "set KEY int 5" has four. A known command with another count
        // falls through to the usage message at the end.
        if (command == "list" && w.size() == 1) return list();
        if (command == "keys" && w.size() == 1) return keys();
        if (command == "check" && w.size() == 1) return check();
        if (command == "get" && w.size() == 2) return get(w[1]);
        if (command == "set" && w.size() == 3) return setGameKey(w[1], w[2]);
        if (command == "set" && w.size() == 4) return set(w[1], w[2], w[3]);
        if (command == "decode" && w.size() == 2) return decode(w[1]);
        if (command == "encode" && w.size() == 4) return encode(w[1], w[2], w[3]);
        if (command == "backups" && w.size() == 1) return backups();
        if (command == "restore" && w.size() == 2) return restore(w[1]);
        if (command == "export" && w.size() == 2) return exportGame(w[1]);
        if (command == "import" && w.size() == 2) return importGame(w[1]);
        return usage("unknown command or wrong number of arguments: " + command);
    }

private:
    // Options come before the command and only there, so that a value such as "-5"
    // or "--data-dir" after the command stays a value.
    std::optional<Invocation> parse(const std::vector<std::string>& args) {
        Invocation invocation;
        bool fromStdin = false;
        std::size_t i = 0;
        // The first word without leading dashes ends the options. --help ends them too, because
        // run treats it as a command.
        for (; i < args.size() && args[i].starts_with("--") && args[i] != "--help"; ++i) {
            const std::string& option = args[i];
            if (option == "--password-stdin") {
                fromStdin = true;
                continue;
            }
            if (option == "--wait") {
                wait_ = true;
                continue;
            }
            if (option != "--password" && option != "--data-dir") {
                usage("unknown option " + option);
                return std::nullopt;
            }
            if (i + 1 >= args.size()) {
                usage(option + " needs a value");
                return std::nullopt;
            }
            // The next word is the value whatever it looks like: after --password, a following
            // --wait is taken as the password.
            const std::string& value = args[++i];
            if (option == "--password") {
                invocation.password = value;
            } else if (value.empty()) {
                usage("--data-dir needs a folder, not an empty text");
                return std::nullopt;
            } else {
                // Takes effect at once for the whole process, so every later platform::dataDir()
                // gives this folder.
                platform::setDataDir(value);
            }
        }
        // Left until all options are read, so that giving both password options is refused in
        // either order, and before anything is taken from the input.
        if (fromStdin) {
            if (invocation.password) {
                usage("give the password either with --password or with --password-stdin");
                return std::nullopt;
            }
            std::string line;
            // A line from a Windows-style file still ends in a carriage return, which is not part
            // of the password: "abc\r" gives "abc", and a lone "\r" counts as no password.
            if (!std::getline(in_, line) || (line.ends_with('\r') ? line.size() == 1 : line.empty())) {
                usage("--password-stdin found no password on standard input");
                return std::nullopt;
            }
            if (line.ends_with('\r')) line.pop_back();
            invocation.password = line;
        }
        invocation.words.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
        return invocation;
    }

    int list() {
        // Recovery comes before the folder is read, here and in check, get and export, so that
        // they read the folder as recovery leaves it.
        persistence::recoverSaveFolderOnce();
        const auto folder = platform::dataDir();
        // Held to the end of the method, so that the names and the values read after them belong
        // to the same state of the folder.
        const platform::FolderReading reading(folder);
        std::error_code ec;
        std::vector<std::string> keys;
        // If the folder cannot be opened, the iterator starts at its end, the loop does nothing,
        // and ec is reported below.
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            std::error_code kind;
            // The error_code form answers false instead of throwing when an entry cannot be
            // examined, so that entry is passed over. Replacement leftovers and the lock file lie
            // in the same folder but are not keys.
            if (entry.is_regular_file(kind) && !platform::isReplacementLeftover(name) && name != platform::ownerLockName)
                keys.push_back(name);
        }
        if (ec) return problem("cannot list the save folder " + folder.string() + ": " + ec.message());
        // Directory order is unspecified; sorting keeps the output the same from run to run.
        std::sort(keys.begin(), keys.end());
        int status = succeeded;
        for (const auto& key : keys) {
            std::string why;
            // One bad file does not end the listing: its reason goes to the error stream, the rest
            // still follow, and the status remembers it.
            if (const auto json = readJson(folder / key, why)) {
                out_ << shown(key) << '\t' << terminalSafe(*json, TextKind::json) << '\n';
                if (!holdsGameType(key, *json)) status = fileProblem;
            } else {
                err_ << "pfand save: " << shown(key) << ": " << shown(why) << '\n';
                status = fileProblem;
            }
        }
        return status;
    }

    int keys() {
        // Needs no save folder: keys and types come from the game's own table.
        for (const auto& row : persistence::savedKeys()) out_ << row.key << '\t' << persistence::typeName(row.variable) << '\n';
        return succeeded;
    }

    // What the game would read at its next start, key by key in save order.
    int check() {
        persistence::recoverSaveFolderOnce();
        const platform::FolderReading reading(platform::dataDir());
        int status = succeeded;
        for (const auto& row : persistence::savedKeys()) {
            const std::string key(row.key);
            const auto type = persistence::typeName(row.variable);
            const auto path = SaveStore::pathOf(key);
            // Just a file known to be absent is called missing. When the state cannot be told,
            // readJson below tries the file and its reason is shown as unreadable.
            if (platform::checkPath(path).state == platform::PathState::absent) {
                out_ << key << '\t' << type << "\tmissing\n";
                status = fileProblem;
                continue;
            }
            std::string why;
            const auto json = readJson(path, why);
            if (!json) {
                out_ << key << '\t' << type << "\tunreadable: " << shown(why) << '\n';
                status = fileProblem;
                continue;
            }
            out_ << key << '\t' << type << '\t' << terminalSafe(*json, TextKind::json) << '\n';
            // The value is printed even when its type is wrong, since it did decode; the mismatch
            // goes to the error stream and turns the status to 1.
            if (!holdsGameType(key, *json)) status = fileProblem;
        }
        return status;
    }

    int get(const std::string& key) {
        if (key.empty()) return usage("a key must not be empty");
        persistence::recoverSaveFolderOnce();
        const platform::FolderReading reading(platform::dataDir());
        const auto path = SaveStore::pathOf(key);
        const auto check = platform::checkPath(path);
        // Kept apart from absent, so that a path that could not be examined is not reported as a
        // key without a value.
        if (check.state == platform::PathState::unknown) return problem(check.error);
        if (check.state == platform::PathState::absent)
            return problem("no value is saved under key \"" + key + "\" (" + path.string() + ")");
        std::string why;
        const auto json = readJson(path, why);
        if (!json) return problem(path.string() + ": " + why);
        out_ << terminalSafe(*json, TextKind::json) << '\n';
        // The value has been printed by now, so a script must look at the status, too, to learn
        // that the game would not accept it.
        return holdsGameType(key, *json) ? succeeded : fileProblem;
    }

    int set(const std::string& key, const std::string& type, const std::string& value) {
        if (key.empty()) return usage("a key must not be empty");
        // A game key written with another type would read as its default in the game.
        if (const auto* row = persistence::findSavedKey(key); row && jsonOfArgument(type, value).json &&
                                                               type != persistence::typeName(row->variable))
            return usage("the game reads key \"" + key + "\" as " + std::string(persistence::typeName(row->variable)) +
                         ", not as " + type);
        // Ownership comes before recovery and the write, so both happen with no game running on
        // the folder. It also means a busy folder is reported ahead of a bad value.
        if (!ownFolder()) return fileProblem;
        persistence::recoverSaveFolderOnce();
        return write(type, value, SaveStore::pathOf(key));
    }

    int setGameKey(const std::string& key, const std::string& value) {
        const auto* row = persistence::findSavedKey(key);
        // The type comes from the game's table, so a key that is not in it cannot be written in
        // this short form.
        if (!row) return usage("\"" + key + "\" is not a game key: give its TYPE");
        if (!ownFolder()) return fileProblem;
        persistence::recoverSaveFolderOnce();
        return write(std::string(persistence::typeName(row->variable)), value, SaveStore::pathOf(key));
    }

    // False, with a message, when a game key's file holds JSON the game would not
    // read as the key's type (it would start from the type's default).
    bool holdsGameType(const std::string& key, const std::string& json) {
        const auto* row = persistence::findSavedKey(key);
        // A key the game does not know has no expected type, so any JSON will do.
        if (!row) return true;
        // The variant holds a pointer to the game's variable, but just the pointer's type is used:
        // it chooses the reader, and the variable itself is neither read nor changed.
        const bool fits = std::visit(
            [&json](auto* where) {
                using T = std::remove_pointer_t<decltype(where)>;
                return persistence::readJsonAs<T>(json).outcome == persistence::JsonRead<T>::Outcome::value;
            },
            row->variable);
        if (!fits)
            err_ << "pfand save: " << key << ": the game reads this key as " << persistence::typeName(row->variable)
                 << " and would use the default instead of " << terminalSafe(json, TextKind::json) << '\n';
        return fits;
    }

    int decode(const std::string& file) {
        // Checked first so that an absent file and one that cannot be examined each get their own
        // message instead of a decoding error.
        const auto check = platform::checkPath(file);
        if (check.state == platform::PathState::unknown) return problem(check.error);
        if (check.state == platform::PathState::absent) return problem("no such file: " + file);
        return print(file);
    }

    int encode(const std::string& type, const std::string& value, const std::string& file) {
        // Writes to the named path without taking the save folder, unlike set.
        return write(type, value, file);
    }

    int backups() {
        for (const auto& backup : persistence::listBackups()) {
            // Each backup is opened to show its level and cash. One that cannot be read is listed
            // as damaged, with the reason, and the status stays 0.
            const auto read = persistence::readBackup(backup.name);
            out_ << shown(backup.name) << '\t' << persistence::utcTimeText(backup.takenAt);
            if (read.bundle) out_ << "\tlevel " << read.bundle->level() << "\tcash " << read.bundle->cash() << "\n";
            else out_ << "\tdamaged: " << shown(read.problem) << '\n';
        }
        return succeeded;
    }

    // Taken by value because the name may be completed: "monday" becomes "monday.json" unless the
    // backups folder has something called exactly "monday".
    int restore(std::string name) {
        // The name as listed, or without its ".json".
        if (!name.ends_with(".json") && !platform::pathExists(persistence::backupsFolder() / name)) name += ".json";
        // The backup is read in full before replaceWith takes the folder, so a damaged one ends
        // the command with the saved game untouched.
        auto read = persistence::readBackup(name);
        if (!read.bundle) return problem("backup " + name + " cannot be restored, nothing was changed: " + read.problem);
        return replaceWith(*read.bundle, "backup " + name);
    }

    int importGame(const std::string& file) {
        // As in restore, the bundle must be readable before anything in the save folder is
        // touched.
        auto read = persistence::readBundleFile(file);
        if (!read.bundle) return problem("cannot import, nothing was changed: " + read.problem);
        return replaceWith(*read.bundle, file);
    }

    int exportGame(const std::string& file) {
        // savedGameOnDisk is given no format, so the store's encoding and password have to be set
        // before it is called.
        useStore();
        // Never in the middle of a running game's save.
        persistence::recoverSaveFolderOnce();
        // The lambda limits how long the folder is held: the reading ends once the values are in
        // game, before the bundle is built and FILE is written.
        const auto game = [] {
            const platform::FolderReading reading(platform::dataDir());
            return persistence::savedGameOnDisk();
        }();
        if (!game.found) return problem("there is no saved game in " + platform::dataDir().string());
        // Unreadable keys do not stop the export; each is named on the error stream, because the
        // bundle will hold the value the game starts from in its place.
        warnUnreadable(game, "the export holds the value the game would start from instead");
        const auto bundle = persistence::writeBundle(game.values, persistence::secondsNow());
        if (!bundle.text) return problem("cannot export: " + bundle.problem);
        if (auto written = platform::replaceWholeFile(file, *bundle.text); !written.ok()) return problem(written.error);
        out_ << "exported the saved game to " << shown(file) << '\n';
        return succeeded;
    }

    // The game there now is kept as a backup, then every key takes the bundle's value.
    int replaceWith(const persistence::SaveBundle& bundle, const std::string& from) {
        // Everything below, from reading the old game to replacing it, happens under this
        // ownership, so a game starting meanwhile cannot save in between.
        if (!ownFolder()) return fileProblem;
        useStore();
        const auto game = persistence::savedGameOnDisk();
        warnUnreadable(game, "the backup of the game there now holds the value the game would start from instead");
        // With no saved game there is nothing to keep, so null goes in place of the old values.
        // When one was found, its values are passed along to be kept as the backup.
        const auto replaced = persistence::replaceSavedGame(bundle, game.found ? &game.values : nullptr, persistence::secondsNow());
        if (!replaced.done) return problem("nothing was changed: " + replaced.problem);
        out_ << "loaded " << shown(from) << " (saved " << persistence::utcTimeText(bundle.savedAt) << ", level "
             << bundle.level() << ", cash " << bundle.cash() << ")\n";
        if (replaced.keptAs) out_ << "the game it replaced was kept as backup " << shown(*replaced.keptAs) << '\n';
        return succeeded;
    }

    void warnUnreadable(const persistence::SavedGame& game, const std::string& instead) {
        for (const auto& key : game.unreadable) err_ << "pfand save: " << shown(key) << "; " << instead << '\n';
    }

    // The store reads and writes the whole game as the game does.
    void useStore() {
        // The settings are static in SaveStore and so reach every later use of it in the process.
        // They match format_, so whole-game and single-key commands read the same files.
        SaveStore::setEncoding(true);
        SaveStore::setPassword(format_.password);
    }

    // The file's JSON text, checked as the game's load checks it.
    std::optional<std::string> readJson(const std::filesystem::path& path, std::string& why) {
        auto read = persistence::readSaveFile(path, format_);
        if (!read.json) {
            why = read.reason;
            return std::nullopt;
        }
        // Decoding alone is not enough: the content must parse as well. The parsed value is
        // dropped and the text is handed on as it stood in the file.
        if (const auto parsed = persistence::parseJson(*read.json); !parsed.value) {
            why = "does not hold valid JSON: " + parsed.error;
            return std::nullopt;
        }
        // Moved out because read is not needed again; this is why read is not const.
        return std::move(read.json);
    }

    int print(const std::filesystem::path& path) {
        std::string why;
        const auto json = readJson(path, why);
        if (!json) return problem(path.string() + ": " + why);
        out_ << terminalSafe(*json, TextKind::json) << '\n';
        return succeeded;
    }

    // Shared by set and encode. The value is turned into JSON before the file is touched, so a bad
    // value gives the usage status and leaves the file as it was, while a failed write gives
    // status 1.
    int write(const std::string& type, const std::string& value, const std::filesystem::path& path) {
        const auto argument = jsonOfArgument(type, value);
        if (!argument.json) return usage(argument.error);
        const auto written = persistence::writeSaveFile(path, *argument.json, format_);
        if (!written.ok()) return problem(written.error);
        out_ << shown(path.string()) << '\t' << terminalSafe(*argument.json, TextKind::json) << '\n';
        return succeeded;
    }

    // A write owns the save folder as the game does, so that a running game's next
    // save cannot silently undo it. False, with the message, while a game owns it.
    bool ownFolder() {
        const auto folder = platform::dataDir();
        // Set by the --wait option. Without it, take comes back busy when a game holds the folder,
        // and the command ends instead of waiting.
        const auto wait = wait_ ? platform::FolderOwnership::Wait::yes : platform::FolderOwnership::Wait::no;
        // A folder that cannot be locked (read-only, not there and not to be made)
        // is written to all the same, and the write says what is wrong.
        if (owner_.take(folder, wait) != platform::FolderOwnership::Outcome::busy) return true;
        problem(platform::alreadyRunning(folder) + " (quit it first, or give --wait to wait until it ends)");
        return false;
    }

    // Returns the status so that a caller can end with "return usage(...)". The callers in parse
    // ignore it and return nothing, which run turns into the same status.
    int usage(const std::string& why) {
        err_ << "pfand save: " << shown(why) << '\n' << usageText;
        return usageProblem;
    }

    // Like usage, but without the help text: the command was well formed and the trouble lies in
    // the files, the password or a running game.
    int problem(const std::string& why) {
        err_ << "pfand save: " << shown(why) << '\n';
        return fileProblem;
    }

    std::istream& in_;
    std::ostream& out_;
    std::ostream& err_;
    persistence::SaveFormat format_;
    bool wait_ = false;
    platform::FolderOwnership owner_;  // held by a write until the tool ends
};

}  // namespace

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    // The Tool is a temporary, so a lock it took on the save folder is released as this returns,
    // after the last write.
    return Tool(in, out, err).run(args);
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // The form without an input stream reads --password-stdin from the process's standard input;
    // the other lets a caller supply its own.
    return run(args, std::cin, out, err);
}

}  // namespace savetool
