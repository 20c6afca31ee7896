/*
 * Ranks two bundles by a chain of three-way comparisons in which the first nonzero result decides.
 */
#include "persistence/save_progress.h"

#include <limits>

namespace persistence {

namespace {
// The fallback covers both an unknown key and a value of another type, so T must be the key's
// exact type.
template <class T>
T valueOr(const SaveBundle& bundle, std::string_view key, T fallback) {
    const auto* found = bundle.value(key);
    const auto* value = found ? std::get_if<T>(found) : nullptr;
    return value ? *value : fallback;
}

// Cash and bank together, held at the 64-bit limit (both are at most that each).
long double wealth(const SaveBundle& bundle) {
    // Each amount is widened before the addition, because two near the 64-bit limit would overflow
    // as integers.
    return static_cast<long double>(bundle.cash()) + static_cast<long double>(valueOr<std::int64_t>(bundle, "BankGeld3.txt", 0));
}

template <class T>
int order(const T& a, const T& b) {
    return a < b ? -1 : b < a ? 1 : 0;
}
}  // namespace

int compareProgress(const SaveBundle& a, const SaveBundle& b) {
    // Levels 5 and 7 give -1 and end it here; equal levels give 0 and pass on to the next test.
    if (int c = order(a.level(), b.level())) return c;
    if (int c = order(valueOr<float>(a, "XP3.txt", 0), valueOr<float>(b, "XP3.txt", 0))) return c;
    if (int c = order(wealth(a), wealth(b))) return c;
    return order(a.savedAt, b.savedAt);
}

}  // namespace persistence
