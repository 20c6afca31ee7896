#pragma once
// The game's notices to the player: short toasts ("Level 5!", "You need 496 €
// more") that components and services post, and gains that float up from the
// button just pressed ("+10 €"). A notice holds a text key with arguments, not
// a text: front ends write it in the language in force when they show it.
// The desktop draws them over the screen and lets them fade; the runner lists
// them (`print Toasts`).
//
// Safe to post from any thread (a save worker reports from its own); the
// posting time is the main thread's clock (platform/main_thread.h).
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/text_args.h"
#include "platform/ui_objects.h"

namespace platform {

// What a notice tells, for its accent: a gain or a success, something opened,
// a refusal (not enough money, a wrong code), a failure, or plain news.
enum class ToastKind { info, success, unlock, refused, failure };

std::string_view toastKindName(ToastKind kind);

struct Toast {
    std::uint64_t id = 0;  // counts up from 1 in posting order
    ToastKind kind = ToastKind::info;
    std::string key;
    TextArgs args;
    std::string picture;  // optional, a picture name as scene objects use them
    Duration postedAt{0};
};

// A gain floating up from the place of the button whose press posted it.
struct FloatingText {
    std::uint64_t id = 0;
    std::string style;  // the look to draw it in (a theme style: "float.money")
    std::string key;
    TextArgs args;
    Layout from;  // the button's place in the canvas; empty when none was pressed
    // The button itself, to ask whether it is still in sight: only while its
    // scene lives (a renderer forgets the gains of a scene it no longer shows).
    const SceneObject* origin = nullptr;
    Duration postedAt{0};
};

class Toasts {
public:
    // How many recent ones are kept for drawing; older ones are gone from
    // sight long before (a toast shows for a few seconds).
    static constexpr std::size_t kKept = 16;

    void post(ToastKind kind, std::string key, TextArgs args = {}, std::string picture = {});
    // A gain shown floating up from the button being pressed now, if any, in
    // the named look.
    void floatUp(std::string style, std::string key, TextArgs args = {});

    // Ids of the newest toast and floating text so far (0: none yet); cheap, for
    // a renderer that copies only when they change.
    std::uint64_t lastToastId() const;
    std::uint64_t lastFloatId() const;
    // The kept ones posted after id, oldest first.
    std::vector<Toast> toastsAfter(std::uint64_t id) const;
    std::vector<FloatingText> floatsAfter(std::uint64_t id) const;
    // Every toast posted since the last call (for `print Toasts`), oldest first:
    // the drawing limit does not apply, but only the last 256 are kept.
    std::vector<Toast> takeUnprinted();

private:
    mutable std::mutex mutex_;
    std::uint64_t nextToast_ = 1, nextFloat_ = 1;
    std::deque<Toast> recent_;
    std::deque<FloatingText> floats_;
    std::vector<Toast> unprinted_;
};

// The process's channel.
Toasts& toasts();

// Shorthands for components: post a toast, a floating gain.
inline void toast(ToastKind kind, std::string key, TextArgs args = {}, std::string picture = {}) {
    toasts().post(kind, std::move(key), std::move(args), std::move(picture));
}
inline void floatGain(std::string style, std::string key, TextArgs args = {}) {
    toasts().floatUp(std::move(style), std::move(key), std::move(args));
}

}  // namespace platform
