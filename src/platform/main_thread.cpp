#include "platform/main_thread.h"

#include <algorithm>

namespace platform {

void MainThreadQueue::postAfter(Duration wait, std::function<void()> action) {
    std::lock_guard lock(mutex_);
    posted_.push_back({now_ + std::max(wait, Duration{0}), nextOrder_++, std::move(action)});
}

Duration MainThreadQueue::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

std::size_t MainThreadQueue::pending() const {
    std::lock_guard lock(mutex_);
    return posted_.size();
}

void MainThreadQueue::runDue(Duration now) {
    std::vector<Posted> due;
    {
        // Take the due ones out first: an action may post again, and may run
        // long; the lock is not held while actions run.
        std::lock_guard lock(mutex_);
        now_ = now;
        const auto isDue = [now](const Posted& p) { return p.due <= now; };
        // Most frames have nothing due (a countdown or a load is waiting):
        // leave before the partition, which asks for a buffer every time.
        if (std::none_of(posted_.begin(), posted_.end(), isDue)) return;
        auto firstLater = std::stable_partition(posted_.begin(), posted_.end(), isDue);
        due.assign(std::make_move_iterator(posted_.begin()), std::make_move_iterator(firstLater));
        posted_.erase(posted_.begin(), firstLater);
    }
    // Earlier due times first; equal ones in posting order.
    std::stable_sort(due.begin(), due.end(), [](const Posted& a, const Posted& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (auto& posted : due) posted.action();
}

MainThreadQueue& mainThread() {
    static MainThreadQueue queue;
    return queue;
}

}  // namespace platform
