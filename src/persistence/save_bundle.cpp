/*
 * Turns the game's saved values into one JSON text with a checksum at its end, and reads such a
 * text back. Writing and reading both follow the order of the savedKeys() table, so a value's
 * position in the vector is its key's row. The writer hashes everything before the checksum
 * member, and the reader finds that member from the end and hashes the same bytes. Reading yields
 * either a whole bundle or a problem with its kind of fault, not a partly filled bundle.
 */
#include "persistence/save_bundle.h"

#include <openssl/evp.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>

#include "persistence/json_writer.h"
#include "platform/files.h"
#include "platform/json_text.h"
#include "platform/version.h"


namespace persistence {

namespace {

// The writer and the reader share these two, and the reader computes the position of the checksum
// digits from their lengths.
constexpr std::string_view checksumMember = "\"checksum\":";
constexpr std::string_view checksumPrefix = "sha256:";

std::string jsonString(std::string_view text) {
    // ASCII only, and a stray invalid byte becomes U+FFFD instead of an exception.
    return nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

// Adds quotes without escaping, so it suits names found in the key table; a name the table does
// not hold goes through jsonString instead.
std::string quotedKey(std::string_view key) { return "\"" + std::string(key) + "\""; }

// Gives 64 lower-case digits, or an empty text when the digest fails. The writer then stops, and
// in the reader an empty text cannot equal the 64 digits it compares with.
std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 0xF]);
    }
    return text;
}

// The JSON of a value in the form of its save file; texts as strict JSON.
std::string valueJson(const SavedValue& value) {
    // A text that is not set becomes null and an empty one becomes "", so the two stay distinct
    // when read back.
    if (const auto* text = std::get_if<SaveStore::Text>(&value)) return *text ? jsonString(**text) : "null";
    return std::visit([](const auto& v) { return jsonOf(v); }, value);
}

// A 7-digit rounding of the largest float lies just above it; such a value is the largest float.
constexpr double kFloatLimit = 3.4028240e38;

// Holds either the converted value or the reason it was refused.
struct ValueCheck {
    std::optional<SavedValue> value;
    std::string problem;
};

// Checks a JSON value against the type its key has in the game and converts it. The case numbers
// are positions in the SavedVariable variant (bool, 32-bit, 64-bit, float, text), so changing the
// order of its alternatives means changing them here as well.
ValueCheck valueOfType(const SavedVariable& variable, const nlohmann::json& json) {
    const auto shown = [&json] {
        // The dump is pure ASCII, so cutting it at 40 characters cannot split a character.
        auto text = json.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
        return text.size() > 40 ? text.substr(0, 40) + "..." : text;
    };
    switch (variable.index()) {
        case 0:
            if (json.is_boolean()) return {SavedValue(json.get<bool>()), {}};
            return {std::nullopt, "holds " + shown() + ", not true or false"};
        case 1:
        case 2: {
            const bool wide = variable.index() == 2;
            if (!json.is_number_integer())
                return {std::nullopt, "holds " + shown() + ", not a whole number"};
            // The parser keeps non-negative whole numbers as unsigned. Without this test
            // 9223372036854775808 would turn negative in the conversion below.
            if (json.is_number_unsigned() && json.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
                return {std::nullopt, "holds " + shown() + ", outside the 64-bit range"};
            const auto number = json.get<std::int64_t>();
            if (wide) return {SavedValue(number), {}};
            if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
                return {std::nullopt, "holds " + shown() + ", outside the 32-bit range"};
            return {SavedValue(static_cast<std::int32_t>(number)), {}};
        }
        case 3: {
            if (!json.is_number()) return {std::nullopt, "holds " + shown() + ", not a number"};
            const double number = json.get<double>();
            if (!std::isfinite(number) || std::fabs(number) > kFloatLimit)
                return {std::nullopt, "holds " + shown() + ", outside the range of a float"};
            // Numbers between the largest float and kFloatLimit pass the test above; 3.4028235e38,
            // for one, is brought down to the largest float before the cast.
            const double limited = std::fmax(std::fmin(number, double(std::numeric_limits<float>::max())),
                                             -double(std::numeric_limits<float>::max()));
            return {SavedValue(static_cast<float>(limited)), {}};
        }
        default:
            if (json.is_null()) return {SavedValue(SaveStore::Text{}), {}};
            if (json.is_string()) return {SavedValue(SaveStore::Text{json.get<std::string>()}), {}};
            return {std::nullopt, "holds " + shown() + ", not a text or null"};
    }
}

// Builds the result for a text that cannot be used: no bundle, the reason, and the kind of fault,
// which is damage unless the caller says otherwise.
BundleRead refuse(std::string problem, BundleFault fault = BundleFault::damaged) {
    return {std::nullopt, std::move(problem), fault};
}
// For a fault that belongs to one key; the key's name is kept as a field of its own beside the
// message.
BundleRead invalid(std::string_view key, std::string problem) {
    auto read = refuse(std::move(problem), BundleFault::invalid);
    read.key = std::string(key);
    return read;
}

// The key list: every key known, of its type and range, none twice; a key of
// the first release must be there, a later one reads as a new game has it.
BundleRead readKeys(const nlohmann::json& list, SaveBundle bundle) {
    const auto& keys = savedKeys();
    if (!list.is_array()) return refuse("\"keys\" is missing or is not a list");
    // One slot per row of the key table, so entries may come in any order and a filled slot
    // reveals a duplicate.
    std::vector<std::optional<SavedValue>> found(keys.size());
    for (const auto& entry : list) {
        if (!entry.is_object() || !entry.contains("key") || !entry["key"].is_string() || !entry.contains("type") ||
            !entry["type"].is_string() || !entry.contains("value"))
            return refuse("an entry of \"keys\" is not {\"key\": ..., \"type\": ..., \"value\": ...}");
        const std::string name = entry["key"].get<std::string>();
        const SavedKey* row = findSavedKey(name);
        if (!row) return invalid(name, "key " + jsonString(name) + " is not a key of this game");
        // Works because findSavedKey returns a pointer into the very table that savedKeys() gives.
        const auto index = static_cast<std::size_t>(row - keys.data());
        if (found[index]) return invalid(name, "key " + quotedKey(name) + " appears twice");
        const std::string type = entry["type"].get<std::string>();
        if (type != typeName(row->variable))
            return invalid(name, "key " + quotedKey(name) + " is of type " + std::string(typeName(row->variable)) +
                          " in this game, but the bundle gives it type " + jsonString(type));
        // The value is judged by the type in the table; the type named in the bundle has only been
        // compared with it.
        auto checked = valueOfType(row->variable, entry["value"]);
        if (!checked.value) return invalid(name, "key " + quotedKey(name) + " (" + type + ") " + checked.problem);
        found[index] = std::move(checked.value);
    }
    bundle.values.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Tells first-release keys by position, so they must stay at the front of the table and
        // later keys must come after them.
        if (!found[i] && i < kFirstReleaseKeyCount) return invalid(keys[i].key, "key " + quotedKey(keys[i].key) + " is missing");
        bundle.values.push_back(found[i] ? std::move(*found[i]) : missingValueOf(keys[i]));
    }
    return {std::move(bundle), {}};
}

}  // namespace

// Gives null for an unknown key and also when values does not reach that row, as in a bundle not
// yet filled. The pointer goes into values and lasts only as long as that vector is left
// unchanged.
const SavedValue* SaveBundle::value(std::string_view key) const {
    const auto* row = findSavedKey(key);
    if (!row) return nullptr;
    const auto index = static_cast<std::size_t>(row - savedKeys().data());
    return index < values.size() ? &values[index] : nullptr;
}

// Falls back to 0 when the value is absent or is not a 32-bit number.
std::int32_t SaveBundle::level() const {
    const auto* found = value("Level3.txt");
    const auto* level = found ? std::get_if<std::int32_t>(found) : nullptr;
    return level ? *level : 0;
}

// Same fallback as level(), but the value must be held as a 64-bit number.
std::int64_t SaveBundle::cash() const {
    const auto* found = value("Geld3.txt");
    const auto* cash = found ? std::get_if<std::int64_t>(found) : nullptr;
    return cash ? *cash : 0;
}

// Expects one value per table row, in table order. A wrong count, a value of another type, a float
// that is not finite or an oversized result ends in a problem without any text.
BundleText writeBundle(const std::vector<SavedValue>& values, std::int64_t savedAt) {
    const auto& keys = savedKeys();
    if (values.size() != keys.size())
        return {std::nullopt, "the game gave " + std::to_string(values.size()) + " values for " + std::to_string(keys.size()) + " keys"};
    // Sends the time through the reader's own parser first, so that a time it would refuse is
    // caught here. The year 10000, for example, makes 21 characters where the parser takes 20.
    if (!parseUtcTime(utcTimeText(savedAt)))
        return {std::nullopt, "the clock's time " + std::to_string(savedAt) + " is no time a bundle can hold (years 1970 to 9999)"};
    std::string text = "{\"format\":" + jsonString(kBundleFormat) + ",\"version\":" + std::to_string(kBundleVersion) +
                       ",\"game\":" + jsonString(gameVersion()) + ",\"saved\":\"" + utcTimeText(savedAt) + "\",\"keys\":[\n";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (values[i].index() != keys[i].variable.index())
            return {std::nullopt, "key " + quotedKey(keys[i].key) + " holds a value of another type"};
        // JSON has no form for infinity or NaN, and valueOfType refuses them as well.
        if (const auto* number = std::get_if<float>(&values[i]); number && !std::isfinite(*number))
            return {std::nullopt, "key " + quotedKey(keys[i].key) + " holds " + jsonOf(*number) + ", which a bundle cannot hold"};
        // Each key gets a line of its own, with a comma after all but the last.
        text += "{\"key\":" + jsonString(keys[i].key) + ",\"type\":\"" + std::string(typeName(keys[i].variable)) +
                "\",\"value\":" + valueJson(values[i]) + (i + 1 < keys.size() ? "},\n" : "}\n");
    }
    text += "],\n";
    // Computed before the checksum member is added, so the hash covers everything from the opening
    // brace to the line break after the key list.
    const auto checksum = sha256Hex(text);
    if (checksum.empty()) return {std::nullopt, "the checksum could not be computed"};
    text += std::string(checksumMember) + "\"" + std::string(checksumPrefix) + checksum + "\"}\n";
    if (text.size() > kMaxBundleSize)
        return {std::nullopt, "the game's texts make the bundle larger than " + std::to_string(kMaxBundleSize) + " bytes"};
    return {std::move(text), {}};
}

// The order of the checks decides which fault is reported. Text that is no bundle at all is sorted
// out first, then a missing end, then the version, and only then is the checksum compared. A
// bundle of a newer version is thus reported as newer before its content is judged.
BundleRead readBundle(std::string_view text) {
    if (text.size() > kMaxBundleSize)
        return refuse("it is " + std::to_string(text.size()) + " bytes long, more than a save bundle can be (" +
                      std::to_string(kMaxBundleSize) + ")",
                      BundleFault::notABundle);
    if (text.empty()) return refuse("it is empty", BundleFault::notABundle);
    // A byte-order mark is let through here so that the next check can name it as the cause.
    if (!text.starts_with('{') && !text.starts_with("\xEF\xBB\xBF"))
        return refuse("it is no pfand save bundle (it does not begin with {\"format\":\"pfand-save\")", BundleFault::notABundle);
    if (text.starts_with("\xEF\xBB\xBF"))
        return refuse("it begins with a byte-order mark, which a save bundle never has: an editor changed it");
    std::string_view body = text;
    // The final line break lies outside the hashed part, so a bundle that lost it still reads.
    if (body.ends_with('\n')) body.remove_suffix(1);
    // The checksum member ends the document: "checksum":"sha256:<64 hex>"}
    const auto at = body.rfind(checksumMember);
    // The digits start 19 characters after the member: 11 for its name and colon, 1 for the quote,
    // 7 for the prefix. If the member was not found this sum wraps around, but tail tests for that
    // first and does not use it.
    const std::size_t hexAt = at + checksumMember.size() + 1 + checksumPrefix.size();
    const bool tail = at != std::string_view::npos && body.size() == hexAt + 64 + 2 &&
                      body.substr(at + checksumMember.size(), 1 + checksumPrefix.size()) == "\"" + std::string(checksumPrefix) &&
                      body.substr(hexAt + 64) == "\"}" &&
                      body.substr(hexAt, 64).find_first_not_of("0123456789abcdef") == std::string_view::npos;
    std::string problem;
    const auto json = platform::parseJsonText(text, problem);
    const bool isBundle = json && json->is_object() && json->contains("format") && (*json)["format"] == kBundleFormat;
    // Valid JSON of another kind is told apart before the ending is looked at, so it is not called
    // a cut-off bundle.
    if (json && !isBundle)
        return refuse("it is no pfand save bundle (its \"format\" is not \"pfand-save\")", BundleFault::notABundle);
    if (!tail) return refuse("it does not end in its checksum: the file is cut short or was changed");
    if (!json) return refuse("it is " + problem);
    const auto& version = (*json)["version"];
    if (!version.is_number_integer()) return refuse("its \"version\" is missing or not a whole number");
    // An unsigned number is compared as unsigned. Read as signed, 18446744073709551615 would
    // become -1 and be refused as no version instead of as a newer one.
    if (version.is_number_unsigned() ? version.get<std::uint64_t>() > std::uint64_t(kBundleVersion)
                                     : version.get<std::int64_t>() > kBundleVersion)
        return refuse("it is of version " + version.dump() + ", newer than this game reads (version " +
                      std::to_string(kBundleVersion) + "): update the game to read it",
                      BundleFault::newer);
    if (version.get<std::int64_t>() < 1) return refuse("its \"version\" " + version.dump() + " is no version of the save bundle");
    // Hashes the same range as writeBundle, up to but not including the checksum member.
    if (sha256Hex(body.substr(0, at)) != body.substr(hexAt, 64))
        return refuse("its checksum does not match its content: the file was changed or damaged");

    SaveBundle bundle;
    const auto& game = (*json)["game"];
    if (!game.is_string()) return refuse("its \"game\" (the game's version) is missing or not a text");
    bundle.gameVersion = game.get<std::string>();
    const auto& saved = (*json)["saved"];
    const auto savedAt = saved.is_string() ? parseUtcTime(saved.get<std::string>()) : std::nullopt;
    if (!savedAt) return refuse("its \"saved\" is missing or not a time such as \"2026-03-01T10:15:00Z\"");
    bundle.savedAt = *savedAt;
    if (!json->contains("keys")) return refuse("\"keys\" is missing or is not a list");
    return readKeys((*json)["keys"], std::move(bundle));
}

// A missing file gets a message of its own, and other read failures pass on the error of the read.
// Only problems found in the content get the file's name put in front here.
BundleRead readBundleFile(const std::filesystem::path& file) {
    std::string content;
    if (const auto check = platform::checkPath(file); check.state == platform::PathState::absent)
        return refuse("there is no file " + file.string(), BundleFault::unreadable);
    if (auto read = platform::readWholeFile(file, content); !read.ok()) return refuse(read.error, BundleFault::unreadable);
    auto result = readBundle(content);
    if (!result.bundle) result.problem = file.string() + ": " + result.problem;
    return result;
}

std::string utcTimeText(std::int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    // Conversion fails when the year does not fit into a tm; the text is then that of second 0.
    if (!::gmtime_r(&time, &utc)) return "1970-01-01T00:00:00Z";
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Accepts only the exact form utcTimeText writes. The pattern does a rough split, and comparing
// the rewritten text with the input does the strict part.
std::optional<std::int64_t> parseUtcTime(std::string_view text) {
    // Four digits for the year, five pairs, five separators and the Z make 20, so nothing can
    // follow the Z.
    if (text.size() != 20) return std::nullopt;
    std::tm utc{};
    char zone = 0;
    const std::string whole(text);
    if (std::sscanf(whole.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &utc.tm_year, &utc.tm_mon, &utc.tm_mday, &utc.tm_hour,
                    &utc.tm_min, &utc.tm_sec, &zone) != 7 || zone != 'Z')
        return std::nullopt;
    // A tm counts years from 1900 and months from 0, so March 2026 is stored as 126 and 2.
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    // Reads the fields as UTC whatever the local time zone, and carries impossible dates over: 31
    // February 2026 becomes 3 March, which the comparison below then notices.
    const std::int64_t seconds = ::timegm(&utc);
    // Written back it must be the same text: this refuses a 31st of February and signs in odd places.
    if (utcTimeText(seconds) != whole) return std::nullopt;
    return seconds;
}

std::string_view gameVersion() { return platform::kGameVersion; }

}  // namespace persistence
