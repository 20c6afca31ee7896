#include "core/short_of_money.h"

#include <limits>

#include "core/saturating.h"
#include "platform/toasts.h"

namespace core {

void tellShortOf(std::int64_t price, std::int64_t balance, PaidFrom from) {
    // A debt (a negative balance) adds to what is missing, as far as an amount reaches.
    const std::int64_t debt = balance == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max()
                                                                                   : (balance < 0 ? -balance : 0);
    const std::int64_t missing = balance >= 0 ? price - balance : saturatingAdd(price, debt);
    platform::toast(platform::ToastKind::refused, from == PaidFrom::cash ? "toast.short" : "toast.short_bank", {missing},
                    from == PaidFrom::cash ? "icon_cash" : "icon_bank");
}

}  // namespace core
