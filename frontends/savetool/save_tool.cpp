#include "save_tool.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <system_error>

#include "persistence/SaveStore.h"
#include "persistence/json_reader.h"
#include "persistence/save_file_io.h"
#include "persistence/save_keys.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "value_argument.h"

namespace savetool {

namespace {

constexpr int succeeded = 0;
constexpr int fileProblem = 1;  // a missing key, a file that does not decode or cannot be written
constexpr int usageProblem = 2;

constexpr const char* usageText =
    "usage: pfand save [--data-dir DIR] [--password P] COMMAND\n"
    "  list                     every key of the save folder with its JSON value\n"
    "  keys                     the game's keys in save order, each with its type\n"
    "  check                    every game key: its type and JSON value, or why it is\n"
    "                           missing or unreadable (status 1 unless all are readable)\n"
    "  get KEY                  the JSON value saved under KEY\n"
    "  set KEY [TYPE] VALUE     saves VALUE under KEY in the encoded form; TYPE may be\n"
    "                           left out for a game key, and must be its type\n"
    "  decode FILE              the JSON text inside FILE\n"
    "  encode TYPE VALUE FILE   writes VALUE to FILE in the encoded form\n"
    "TYPE is bool, int, long, float or text; a text VALUE is taken as it is, and --null\n"
    "in its place saves a missing text (JSON null). The password defaults to the\n"
    "save_password setting.\n";

struct Invocation {
    std::optional<std::string> password;
    std::vector<std::string> words;  // the command and its arguments
};

class Tool {
public:
    Tool(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    int run(const std::vector<std::string>& args) {
        auto invocation = parse(args);
        if (!invocation) return usageProblem;
        if (invocation->words.empty()) return usage("no command given");
        const auto password = invocation->password ? invocation->password : platform::settings().text("save_password");
        if (!password) return problem("no save password: pass --password P or set save_password in the settings");
        format_ = {true, *password};

        const auto& w = invocation->words;
        const std::string& command = w.front();
        if (command == "list" && w.size() == 1) return list();
        if (command == "keys" && w.size() == 1) return keys();
        if (command == "check" && w.size() == 1) return check();
        if (command == "get" && w.size() == 2) return get(w[1]);
        if (command == "set" && w.size() == 3) return setGameKey(w[1], w[2]);
        if (command == "set" && w.size() == 4) return set(w[1], w[2], w[3]);
        if (command == "decode" && w.size() == 2) return decode(w[1]);
        if (command == "encode" && w.size() == 4) return encode(w[1], w[2], w[3]);
        if (command == "help" || command == "--help") {
            out_ << usageText;
            return succeeded;
        }
        return usage("unknown command or wrong number of arguments: " + command);
    }

private:
    // Options come before the command, so that values such as "-5" stay values.
    std::optional<Invocation> parse(const std::vector<std::string>& args) {
        Invocation invocation;
        std::size_t i = 0;
        for (; i < args.size() && args[i].starts_with("--") && args[i] != "--help"; ++i) {
            if (i + 1 >= args.size()) {
                usage(args[i] + " needs a value");
                return std::nullopt;
            }
            if (args[i] == "--password") {
                invocation.password = args[++i];
            } else if (args[i] == "--data-dir") {
                platform::setDataDir(args[++i]);
            } else {
                usage("unknown option " + args[i]);
                return std::nullopt;
            }
        }
        invocation.words.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
        return invocation;
    }

    int list() {
        const auto folder = platform::dataDir();
        std::error_code ec;
        std::vector<std::string> keys;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file(ec) && !platform::isReplacementLeftover(name)) keys.push_back(name);
        }
        if (ec) return problem("cannot list the save folder " + folder.string() + ": " + ec.message());
        std::sort(keys.begin(), keys.end());
        int status = succeeded;
        for (const auto& key : keys) {
            const auto file = persistence::readSaveFile(folder / key, format_);
            if (file.json) {
                out_ << key << '\t' << *file.json << '\n';
                if (!holdsGameType(key, *file.json)) status = fileProblem;
            } else {
                err_ << "pfand save: " << key << ": " << file.reason << '\n';
                status = fileProblem;
            }
        }
        return status;
    }

    int keys() {
        for (const auto& row : persistence::savedKeys()) out_ << row.key << '\t' << persistence::typeName(row.variable) << '\n';
        return succeeded;
    }

    // What the game would read at its next start, key by key in save order.
    int check() {
        int status = succeeded;
        for (const auto& row : persistence::savedKeys()) {
            const std::string key(row.key);
            const auto type = persistence::typeName(row.variable);
            const auto path = SaveStore::pathOf(key);
            if (!platform::pathExists(path)) {
                out_ << key << '\t' << type << "\tmissing\n";
                status = fileProblem;
                continue;
            }
            const auto file = persistence::readSaveFile(path, format_);
            if (!file.json) {
                out_ << key << '\t' << type << "\tunreadable: " << file.reason << '\n';
                status = fileProblem;
                continue;
            }
            out_ << key << '\t' << type << '\t' << *file.json << '\n';
            if (!holdsGameType(key, *file.json)) status = fileProblem;
        }
        return status;
    }

    int get(const std::string& key) {
        if (key.empty()) return usage("a key must not be empty");
        const auto path = SaveStore::pathOf(key);
        if (!platform::pathExists(path)) return problem("no value is saved under key \"" + key + "\" (" + path.string() + ")");
        const auto read = persistence::readSaveFile(path, format_);
        if (!read.json) return problem(path.string() + ": " + read.reason);
        out_ << *read.json << '\n';
        return holdsGameType(key, *read.json) ? succeeded : fileProblem;
    }

    int set(const std::string& key, const std::string& type, const std::string& value) {
        if (key.empty()) return usage("a key must not be empty");
        // A game key written with another type would read as its default in the game.
        if (const auto* row = persistence::findSavedKey(key); row && jsonOfArgument(type, value).json &&
                                                               type != persistence::typeName(row->variable))
            return usage("the game reads key \"" + key + "\" as " + std::string(persistence::typeName(row->variable)) +
                         ", not as " + type);
        return write(type, value, SaveStore::pathOf(key));
    }

    int setGameKey(const std::string& key, const std::string& value) {
        const auto* row = persistence::findSavedKey(key);
        if (!row) return usage("\"" + key + "\" is not a game key: give its TYPE");
        return write(std::string(persistence::typeName(row->variable)), value, SaveStore::pathOf(key));
    }

    // False, with a message, when a game key's file holds JSON the game would not
    // read as the key's type (it would start from the type's default).
    bool holdsGameType(const std::string& key, const std::string& json) {
        const auto* row = persistence::findSavedKey(key);
        if (!row) return true;
        const bool fits = std::visit(
            [&json](auto* where) {
                using T = std::remove_pointer_t<decltype(where)>;
                return persistence::readJsonAs<T>(json).outcome == persistence::JsonRead<T>::Outcome::value;
            },
            row->variable);
        if (!fits)
            err_ << "pfand save: " << key << ": the game reads this key as " << persistence::typeName(row->variable)
                 << " and would use the default instead of " << json << '\n';
        return fits;
    }

    int decode(const std::string& file) {
        if (!platform::pathExists(file)) return problem("no such file: " + file);
        const auto read = persistence::readSaveFile(file, format_);
        if (!read.json) return problem(file + ": " + read.reason);
        out_ << *read.json << '\n';
        return succeeded;
    }

    int encode(const std::string& type, const std::string& value, const std::string& file) {
        return write(type, value, file);
    }

    int write(const std::string& type, const std::string& value, const std::filesystem::path& path) {
        const auto argument = jsonOfArgument(type, value);
        if (!argument.json) return usage(argument.error);
        const auto written = persistence::writeSaveFile(path, *argument.json, format_);
        if (!written.ok()) return problem(written.error);
        out_ << path.string() << '\t' << *argument.json << '\n';
        return succeeded;
    }

    int usage(const std::string& why) {
        err_ << "pfand save: " << why << '\n' << usageText;
        return usageProblem;
    }

    int problem(const std::string& why) {
        err_ << "pfand save: " << why << '\n';
        return fileProblem;
    }

    std::ostream& out_;
    std::ostream& err_;
    persistence::SaveFormat format_;
};

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return Tool(out, err).run(args);
}

}  // namespace savetool
