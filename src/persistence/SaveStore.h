#pragma once
// The save store: one small file per key in the data folder, each holding one
// value as JSON, normally enciphered (the encoded form). Every call reads or
// writes its file at once; nothing is cached between calls.
//
//   SaveStore::setEncoding(true);
//   SaveStore::Save("Geld3.txt", std::int64_t{5});
//   auto geld = SaveStore::Load<std::int64_t>("Geld3.txt");
//   auto name = SaveStore::Load<SaveStore::Text>("Name");  // std::nullopt: missing text
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The five types a save file can hold.
template <class T>
concept SaveValue = std::same_as<T, bool> || std::same_as<T, std::int32_t> || std::same_as<T, std::int64_t> ||
                    std::same_as<T, float> || std::same_as<T, std::optional<std::string>>;

class SaveStore {
public:
    // A text that may be missing altogether, which is not the same as empty.
    using Text = std::optional<std::string>;

    // An empty key is a programming error: Exists, Save and Load throw
    // std::invalid_argument for it. Nothing else throws.

    // True when a file or a folder exists at the key's path.
    static bool Exists(std::string_view key);

    // Replaces the key's file atomically, creating the folders on the way. On failure
    // (no space, no permission, no password setting) the old file stays as it was,
    // an error naming the key goes to the debug log and the result is false.
    static bool Save(std::string_view key, bool value);
    static bool Save(std::string_view key, std::int32_t value);
    static bool Save(std::string_view key, std::int64_t value);
    static bool Save(std::string_view key, float value);
    static bool Save(std::string_view key, const Text& value);
    // Any other type (a double, a string literal that would turn into a bool) is refused
    // at compile time rather than converted silently.
    template <class T>
    static bool Save(std::string_view key, const T& value) = delete;

    // The saved value, or the type's default (false, 0, 0.0f, missing text) with a
    // warning naming the key when the file is missing or cannot be read, decoded or
    // parsed. A valid value of another type gives the default without a warning.
    template <SaveValue T>
    static T Load(std::string_view key);

    // Off when the process starts; the game turns it on before its first access.
    static void setEncoding(bool on);
    static bool encoding();

    // The password from which file keys are derived. Unless set here (nothing puts
    // the setting back in force), it is the "save_password" setting.
    static void setPassword(std::optional<std::string> password);

    // The save folder, a "/" and the key; a rooted key is used as it is.
    static std::filesystem::path pathOf(std::string_view key);

    // While a batch is open, each Save still writes and syncs its file before renaming
    // it into place, so no file is ever torn; only the sync of the folder, which makes
    // the renames durable, waits until the last open batch closes and then runs once
    // per folder. A crash before that may bring back the previous values of some keys,
    // each whole. Saving all the game's keys this way saves one folder sync per key.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };
};

extern template bool SaveStore::Load<bool>(std::string_view);
extern template std::int32_t SaveStore::Load<std::int32_t>(std::string_view);
extern template std::int64_t SaveStore::Load<std::int64_t>(std::string_view);
extern template float SaveStore::Load<float>(std::string_view);
extern template SaveStore::Text SaveStore::Load<SaveStore::Text>(std::string_view);
