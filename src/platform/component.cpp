/*
 * Ties timed routines to the frame loop: startRoutine() registers them there and the destructor
 * cancels them. Without a loop, startRoutine() drops the action.
 */
#include "platform/component.h"

#include "platform/frame_loop.h"
#include "platform/ui_objects.h"

namespace platform {

Component::~Component() {
    if (loop_ != nullptr) loop_->cancelRoutinesOf(*this);
}

bool Component::active() const { return object_ != nullptr && object_->active(); }

void Component::startRoutine(double seconds, std::function<void()> action) {
    if (loop_ == nullptr) return;
    loop_->addRoutine(*this, secondsToDuration(seconds), std::move(action));
}

}  // namespace platform
