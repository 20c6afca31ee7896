#pragma once
// The game's saved state, written once: every saved key with the process-wide
// value it holds, in save order. Save(), load(), the save tool and the
// benchmark all walk this one table; nothing else lists the keys.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "persistence/SaveStore.h"

namespace persistence {

// Where a saved value lives; its type is the key's type.
using SavedVariable = std::variant<bool*, std::int32_t*, std::int64_t*, float*, SaveStore::Text*>;
// A value of one of the five saved types, as taken from its variable.
using SavedValue = std::variant<bool, std::int32_t, std::int64_t, float, SaveStore::Text>;

struct SavedKey {
    std::string_view key;
    SavedVariable variable;
    // What a missing or unreadable key loads as; without it, its type's default.
    // Keys added after the first release give the value a new game starts with,
    // so an older save loads them as a new game has them.
    std::optional<SavedValue> whenMissing = std::nullopt;
};

// The game's first 69 keys come first, in their save order; keys added since
// follow them (savedKeys().size() counts both).
inline constexpr std::size_t kFirstReleaseKeyCount = 69;
// "Gespeichert" is logged after this many keys have been saved.
inline constexpr std::size_t kKeysBeforeSavedLine = 21;
// The first-start marker: saved, its existence tested, its value never read.
inline constexpr std::size_t kFirstStartKey = 0;
// The language index, loaded and applied before every other key.
inline constexpr std::size_t kLanguageKey = 1;

std::span<const SavedKey> savedKeys();
// The key's row, or null when the game saves no such key.
const SavedKey* findSavedKey(std::string_view key);

// The save tool's name of the key's type: bool, int, long, float or text.
std::string_view typeName(const SavedVariable& variable);

// The value a missing or unreadable key loads as.
SavedValue missingValueOf(const SavedKey& row);

// The variable's value now / the value put into the variable.
SavedValue valueOf(const SavedVariable& variable);
void assign(const SavedVariable& variable, const SavedValue& value);

}  // namespace persistence
