#pragma once
// Runs the current scene: start steps, per-frame steps and timed routines, all
// on the caller's (main) thread, and switches scenes by index between frames.
// Process-wide values are untouched by a scene switch.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "platform/component_type.h"
#include "platform/scene.h"
#include "platform/scene_loader.h"

namespace platform {

class FrameLoop {
public:
    FrameLoop(const ComponentRegistry& registry, Clock& clock, std::vector<std::filesystem::path> sceneFiles);
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    // Replaces the current scene at once; on errors the old scene stays.
    std::vector<SceneError> loadScene(int index);
    // Makes an already built scene the current one (tests, tools).
    void adoptScene(std::unique_ptr<Scene> scene, int index = -1);
    // Switches at the start of the next frame, as the game's own loads do.
    void requestScene(int index) { pendingScene_ = index; }
    bool sceneExists(int index) const;

    // One frame at the clock's current time: a pending scene switch, start
    // steps of newly active components (those of classes that start first
    // before all others: see Describer::startFirst), per-frame steps, due
    // routines, then what services posted to the main thread (platform/main_thread.h),
    // then the answers of background work (platform/background_work.h); under a
    // virtual clock it first waits for all background work in flight.
    void runFrame();

    Scene* scene() const { return scene_.get(); }
    const ComponentRegistry& registry() const { return registry_; }
    Clock& clock() const { return clock_; }
    std::uint64_t frameCount() const { return frames_; }

    // Called with the errors of a scene that failed to load during runFrame().
    std::function<void(const std::vector<SceneError>&)> onSceneErrors;
    // Called after a scene has loaded, before its first frame.
    std::function<void(Scene&)> onSceneLoaded;

    void addRoutine(const Component& owner, Duration wait, std::function<void()> action);
    void cancelRoutinesOf(const Component& owner);
    std::size_t routineCount() const { return routines_.size(); }

private:
    struct Routine {
        const Component* owner;
        Duration due;
        std::function<void()> action;
    };

    void startNewlyActive();
    void updateActive();
    void resumeDueRoutines();

    const ComponentRegistry& registry_;
    Clock& clock_;
    std::vector<std::filesystem::path> sceneFiles_;
    std::unique_ptr<Scene> scene_;
    std::optional<int> pendingScene_;
    std::vector<Routine> routines_;
    std::uint64_t frames_ = 0;
};

}  // namespace platform
