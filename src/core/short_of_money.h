#pragma once
// Tells the player a purchase was refused for lack of money and how much is
// missing ("You need 496 € more"); the purchase itself changes nothing.
#include <cstdint>

namespace core {

enum class PaidFrom { cash, bank };

void tellShortOf(std::int64_t price, std::int64_t balance, PaidFrom from = PaidFrom::cash);

}  // namespace core
