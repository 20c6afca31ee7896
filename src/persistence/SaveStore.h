#pragma once
// The save store: one small file per key in the data folder, each holding one
// value as JSON, normally enciphered (the encoded form). Every call reads or
// writes its file at once; nothing is cached between calls.
//
//   SaveStore::setEncoding(true);
//   SaveStore::Save("Geld3.txt", std::int64_t{5});
//   auto geld = SaveStore::Load<std::int64_t>("Geld3.txt");
//   auto name = SaveStore::Load<SaveStore::Text>("Name");  // std::nullopt: missing text
//
// Threads: Load, TryLoad and Exists may be called from several threads at once while
// no batch is open (the game loads its keys in parallel at start); Encode from any
// thread at any time. One thread at a
// time may run a whole Batch, its Save calls and its commit, while no other thread
// makes any store call (the game's autosave on its worker thread). Every other use
// (Save outside a batch, KeepAside, the settings below) comes from one thread while
// no other store call runs. The debug log the store writes to is safe from any thread.
//
// Crashes: a batch that a crash (or a kill) interrupted is finished or dropped by the
// store itself before the first operation of the next process on the data folder,
// the game and the save tool alike, so that every key of that batch reads either all
// old or all new values. Callers have nothing to call for it.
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

enum class LoadStatus {
    loaded,      // the file holds the value (or valid JSON of another kind: the type's default)
    missing,     // nothing is saved under the key
    damaged,     // its content was read and does not decode or parse, or no file is at the key
    unreadable,  // the file cannot be read for a cause outside it (no permission, no password
                 // setting, an I/O error): its content was never seen and may be whole
};

template <SaveValue T>
struct LoadResult {
    T value{};  // the saved value, or the type's default
    LoadStatus status = LoadStatus::missing;
    std::string problem;  // why it is missing or damaged; never contains the password
};

class SaveStore {
public:
    // A text that may be missing altogether, which is not the same as empty.
    using Text = std::optional<std::string>;

    // An empty key is a programming error: Exists, Save, Load, TryLoad and KeepAside
    // throw std::invalid_argument for it. Nothing else throws.

    // True when a file or a folder exists at the key's path.
    static bool Exists(std::string_view key);

    // Replaces the key's file atomically, creating the folders on the way (0700). Save
    // files are always 0600, and a save never writes into a file that another hard
    // link (a backup) or a reader still sees, so those keep their content. On failure (no space, no permission,
    // no password setting) the old file stays as it was, an error naming the key goes
    // to the debug log and the result is false.
    static bool Save(std::string_view key, bool value);
    static bool Save(std::string_view key, std::int32_t value);
    static bool Save(std::string_view key, std::int64_t value);
    static bool Save(std::string_view key, float value);
    static bool Save(std::string_view key, const Text& value);
    // Any other type (a double, a string literal that would turn into a bool) is refused
    // at compile time rather than converted silently.
    template <class T>
    static bool Save(std::string_view key, const T& value) = delete;

    // A value encoded for its key, ready to be put in place: Encode does the slow part
    // of a Save (the key derivation), Save(encoded) the rest, as Save(key, value)
    // would. Encode touches no file and may run on several threads at once, also
    // beside a batch (the autosave encodes its keys on every core, then saves them).
    //
    //   auto encoded = SaveStore::Encode("Geld3.txt", geld);  // on any thread
    //   bool saved = SaveStore::Save(encoded);
    struct Encoded {
        std::string key;
        std::optional<std::string> content;  // the file's whole content; nothing when it failed
        std::string error;                   // why there is no content
    };
    template <SaveValue T>
    static Encoded Encode(std::string_view key, const T& value);
    static bool Save(const Encoded& encoded);

    // The saved value, or the type's default (false, 0, 0.0f, missing text) with a
    // warning naming the key when the file is missing or cannot be read, decoded or
    // parsed. A valid value of another type gives the default without a warning.
    // Only regular files of up to 1 MiB are read; anything else counts as damaged.
    template <SaveValue T>
    static T Load(std::string_view key);

    // As Load, but writes nothing to the debug log: the caller reports, from
    // `problem`, in whatever order it likes.
    //
    //   auto geld = SaveStore::TryLoad<std::int64_t>("Geld3.txt");
    //   if (geld.status == LoadStatus::damaged) SaveStore::KeepAside("Geld3.txt");
    //
    // Only a `damaged` file is worth keeping aside: an `unreadable` one may well be
    // whole once its cause (named in `problem`) is gone.
    template <SaveValue T>
    static LoadResult<T> TryLoad(std::string_view key);

    // Moves the key's file (never deletes it) to "<data folder>/damaged/<file name>.
    // <UTC time, e.g. 20261224T101500Z>", with ".1", ".2", ... added when that exists,
    // creating the folder (0700). Returns the new path, or nothing with an error line
    // in the debug log when it cannot.
    static std::optional<std::filesystem::path> KeepAside(std::string_view key);

    // Off when the process starts; the game turns it on before its first access.
    static void setEncoding(bool on);
    static bool encoding();

    // The password from which file keys are derived. Unless set here (nothing puts
    // the setting back in force), it is the "save_password" setting.
    static void setPassword(std::optional<std::string> password);

    // The save folder, a "/" and the key; a rooted key is used as it is.
    static std::filesystem::path pathOf(std::string_view key);

    // Saves many keys all or nothing, with one wait for the disk instead of one per
    // key, as the game's autosave does. While a batch is open, Save encodes the value
    // and writes it beside the key's file (its result says whether that worked), and
    // Exists and Load see the saved value; the files take their places together when
    // the last open batch closes. After a crash at any moment, the next process finds
    // every key of the batch old or every key new, never a mix. A batch of several
    // keys holds plain file names only (no folder in the key): any other fails it.
    //
    //   SaveStore::Batch batch;
    //   SaveStore::Save("Geld3.txt", geld);  // ... and the other keys
    //   bool saved = batch.commit();
    class Batch {
    public:
        Batch();
        // Closes the batch as commit() does, unless that was called.
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        // Closes this batch. Closing the last open one puts every file saved since the
        // first was opened in place. When any Save of the batch failed, or any file
        // cannot be put in place, the result is false, an error line names those keys,
        // and no key of the batch changes. Closing an inner batch only closes it and
        // gives true: the outermost one reports.
        bool commit();

    private:
        bool open_ = true;
        bool saved_ = true;
    };
};

extern template SaveStore::Encoded SaveStore::Encode<bool>(std::string_view, const bool&);
extern template SaveStore::Encoded SaveStore::Encode<std::int32_t>(std::string_view, const std::int32_t&);
extern template SaveStore::Encoded SaveStore::Encode<std::int64_t>(std::string_view, const std::int64_t&);
extern template SaveStore::Encoded SaveStore::Encode<float>(std::string_view, const float&);
extern template SaveStore::Encoded SaveStore::Encode<SaveStore::Text>(std::string_view, const SaveStore::Text&);
extern template bool SaveStore::Load<bool>(std::string_view);
extern template std::int32_t SaveStore::Load<std::int32_t>(std::string_view);
extern template std::int64_t SaveStore::Load<std::int64_t>(std::string_view);
extern template float SaveStore::Load<float>(std::string_view);
extern template SaveStore::Text SaveStore::Load<SaveStore::Text>(std::string_view);
extern template LoadResult<bool> SaveStore::TryLoad<bool>(std::string_view);
extern template LoadResult<std::int32_t> SaveStore::TryLoad<std::int32_t>(std::string_view);
extern template LoadResult<std::int64_t> SaveStore::TryLoad<std::int64_t>(std::string_view);
extern template LoadResult<float> SaveStore::TryLoad<float>(std::string_view);
extern template LoadResult<SaveStore::Text> SaveStore::TryLoad<SaveStore::Text>(std::string_view);
