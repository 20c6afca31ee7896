#pragma once
// What each saved value is in a new game: the vitals filled, one euro of cash,
// level 1 against a requirement of 100, the codes still to be redeemed. A
// saved file that cannot be read starts from here (a missing one from its
// type's default, as the load has always done).
#include "persistence/save_keys.h"

namespace persistence {

SavedValue newGameValueOf(const SavedKey& row);

}  // namespace persistence
