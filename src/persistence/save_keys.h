#pragma once
// The game's saved state, written once: every saved key with the process-wide
// value it holds, in save order. Save(), load(), the save tool and the
// benchmark all walk this one table; nothing else lists the keys.
#include <array>
#include <cstddef>
#include <cstdint>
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
};

inline constexpr std::size_t kSavedKeyCount = 69;
// "Gespeichert" is logged after this many keys have been saved.
inline constexpr std::size_t kKeysBeforeSavedLine = 21;
// The first-start marker: saved, its existence tested, its value never read.
inline constexpr std::size_t kFirstStartKey = 0;
// The language index, loaded and applied before every other key.
inline constexpr std::size_t kLanguageKey = 1;

const std::array<SavedKey, kSavedKeyCount>& savedKeys();
// The key's row, or null when the game saves no such key.
const SavedKey* findSavedKey(std::string_view key);

// The save tool's name of the key's type: bool, int, long, float or text.
std::string_view typeName(const SavedVariable& variable);

// The variable's value now / the value put into the variable.
SavedValue valueOf(const SavedVariable& variable);
void assign(const SavedVariable& variable, const SavedValue& value);

}  // namespace persistence
