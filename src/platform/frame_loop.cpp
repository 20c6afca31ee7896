#include "platform/frame_loop.h"

#include <algorithm>
#include <cmath>

#include "platform/background_work.h"
#include "platform/debug_log.h"
#include "platform/main_thread.h"

namespace platform {

Duration secondsToDuration(double seconds) {
    return Duration(static_cast<Duration::rep>(std::llround(seconds * 1e9)));
}

FrameLoop::FrameLoop(const ComponentRegistry& registry, Clock& clock, std::vector<std::filesystem::path> sceneFiles)
    : registry_(registry), clock_(clock), sceneFiles_(std::move(sceneFiles)) {}

FrameLoop::~FrameLoop() {
    routines_.clear();
    scene_.reset();
}

bool FrameLoop::sceneExists(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < sceneFiles_.size() &&
           !sceneFiles_[static_cast<std::size_t>(index)].empty() &&
           std::filesystem::exists(sceneFiles_[static_cast<std::size_t>(index)]);
}

std::vector<SceneError> FrameLoop::loadScene(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= sceneFiles_.size() || sceneFiles_[static_cast<std::size_t>(index)].empty())
        return {{"", "", "there is no scene with index " + std::to_string(index)}};
    SceneLoadResult result = loadSceneFile(sceneFiles_[static_cast<std::size_t>(index)], registry_, this);
    if (!result.scene) return result.errors;
    adoptScene(std::move(result.scene), index);
    return {};
}

void FrameLoop::adoptScene(std::unique_ptr<Scene> scene, int index) {
    // The old scene's objects and components go, and their routines with them.
    routines_.clear();
    scene_.reset();
    scene_ = std::move(scene);
    scene_->index = index;
    for (Component* component : scene_->components()) component->awake();
    if (onSceneLoaded) onSceneLoaded(*scene_);
}

void FrameLoop::runFrame() {
    if (pendingScene_) {
        const int index = *pendingScene_;
        pendingScene_.reset();
        auto errors = loadScene(index);
        if (!errors.empty()) {
            for (const auto& error : errors) log::error(error.text());
            if (onSceneErrors) onSceneErrors(errors);
        }
    }
    ++frames_;
    if (scene_) {
        startNewlyActive();
        updateActive();
        resumeDueRoutines();
    }
    // Service callbacks land between frames, never inside the call that caused them.
    mainThread().runDue(clock_.now());
    // Under virtual time the frame ends only once the work it started (an
    // autosave, a request) has finished, so a script never outruns it.
    if (clock_.isVirtual()) backgroundWork().settle();
    else backgroundWork().runDelivered();
}

void FrameLoop::startNewlyActive() {
    // Two passes: the classes that start first (the save system loading the
    // game), then every other one, so that each start step sees loaded values.
    // An object that a first start step shows (the language panel of a new
    // game) starts in the second pass of the same frame.
    for (bool firstPass : {true, false}) {
        // Index loop: a start step may not add components, but stay safe if it does.
        const auto& components = scene_->components();
        for (std::size_t i = 0; i < components.size(); ++i) {
            Component* component = components[i];
            if (firstPass && !component->type().startsFirst) continue;
            if (!component->active()) continue;
            if (component->started()) continue;
            component->markStarted();
            component->start();
            if (!scene_ || pendingScene_) return;
        }
    }
}

void FrameLoop::updateActive() {
    for (Component* component : scene_->components()) {
        if (!component->active()) continue;
        if (!component->started()) continue;
        component->update();
    }
}

void FrameLoop::resumeDueRoutines() {
    const Duration now = clock_.now();
    const auto isDue = [now](const Routine& r) { return r.due <= now; };
    // Nearly every frame has routines waiting and none due: leave before the
    // partition, which asks for a buffer every time.
    if (std::none_of(routines_.begin(), routines_.end(), isDue)) return;
    // Take the due ones out first: an action may start new routines.
    std::vector<Routine> due;
    auto firstLater = std::stable_partition(routines_.begin(), routines_.end(), isDue);
    due.assign(std::make_move_iterator(routines_.begin()), std::make_move_iterator(firstLater));
    routines_.erase(routines_.begin(), firstLater);
    for (auto& routine : due) {
        if (!routine.owner->active()) continue;
        routine.action();
    }
}

void FrameLoop::addRoutine(const Component& owner, Duration wait, std::function<void()> action) {
    routines_.push_back({&owner, clock_.now() + wait, std::move(action)});
}

void FrameLoop::cancelRoutinesOf(const Component& owner) {
    std::erase_if(routines_, [&owner](const Routine& r) { return r.owner == &owner; });
}

}  // namespace platform
