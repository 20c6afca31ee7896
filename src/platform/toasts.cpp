/*
 * Stamps each notice with an id and a time, then stores it in bounded queues under one mutex. A
 * toast goes into two of them: recent_, which readers poll by id and leave intact, and unprinted_,
 * which takeUnprinted() empties. Floating texts have their own counter and a single queue. Readers
 * get copies, so they can work on them without the lock.
 */
#include "platform/toasts.h"

#include "platform/main_thread.h"

namespace platform {

namespace {
// Toasts nobody prints (the game window never does) are kept only this far back.
constexpr std::size_t kUnprintedKept = 256;

template <class T>
std::vector<T> after(const std::deque<T>& kept, std::uint64_t id) {
    // Ids are handed out under the lock, so the queue is already in ascending order. After 20
    // toasts the ids 5 to 20 are kept: asking after 18 gives 19 and 20, asking after 2 gives all
    // 16.
    std::vector<T> out;
    for (const T& item : kept)
        if (item.id > id) out.push_back(item);
    return out;
}
}  // namespace

std::string_view toastKindName(ToastKind kind) {
    switch (kind) {
        case ToastKind::info: return "info";
        case ToastKind::success: return "success";
        case ToastKind::unlock: return "unlock";
        case ToastKind::refused: return "refused";
        case ToastKind::failure: return "failure";
    }
    // Reached only by a value outside the enumerators.
    return "info";
}

void Toasts::post(ToastKind kind, std::string key, TextArgs args, std::string picture) {
    const Duration now = mainThread().now();
    std::lock_guard lock(mutex_);
    Toast toast{nextToast_++, kind, std::move(key), std::move(args), std::move(picture), now};
    // Copied here because the same toast is moved into unprinted_ below.
    recent_.push_back(toast);
    if (recent_.size() > kKept) recent_.pop_front();
    unprinted_.push_back(std::move(toast));
    if (unprinted_.size() > kUnprintedKept) unprinted_.erase(unprinted_.begin());
}

void Toasts::floatUp(std::string style, std::string key, TextArgs args) {
    // Only a press knows where the gain comes from; read on the main thread, where presses run.
    const Button* button = Button::beingPressed();
    const Layout from = button ? button->layout : Layout{};
    const Duration now = mainThread().now();
    std::lock_guard lock(mutex_);
    floats_.push_back({nextFloat_++, std::move(style), std::move(key), std::move(args), from, button, now});
    if (floats_.size() > kKept) floats_.pop_front();
}

std::uint64_t Toasts::lastToastId() const {
    std::lock_guard lock(mutex_);
    return nextToast_ - 1;
}

std::uint64_t Toasts::lastFloatId() const {
    std::lock_guard lock(mutex_);
    return nextFloat_ - 1;
}

std::vector<Toast> Toasts::toastsAfter(std::uint64_t id) const {
    std::lock_guard lock(mutex_);
    return after(recent_, id);
}

std::vector<FloatingText> Toasts::floatsAfter(std::uint64_t id) const {
    std::lock_guard lock(mutex_);
    return after(floats_, id);
}

std::vector<Toast> Toasts::takeUnprinted() {
    std::lock_guard lock(mutex_);
    std::vector<Toast> out;
    // The swap hands over the whole list and leaves an empty one, so no toast is returned twice.
    out.swap(unprinted_);
    return out;
}

Toasts& toasts() {
    static Toasts channel;
    return channel;
}

}  // namespace platform
