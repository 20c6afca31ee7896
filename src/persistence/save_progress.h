#pragma once
// Which of two saved games has come further, for the cloud save when two
// devices wrote in between: the higher level first, then the experience within
// it, then the wealth (cash and bank together), and when all of that is equal
// the one saved later.
#include "persistence/save_bundle.h"

namespace persistence {

// Above zero when a has more progress than b, below when less, zero when the same.
int compareProgress(const SaveBundle& a, const SaveBundle& b);

}  // namespace persistence
