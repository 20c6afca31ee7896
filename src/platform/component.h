#pragma once
// Base of every game component. A component belongs to one scene object and
// lives as long as its scene. The frame loop calls start() once before its first
// frame and update() once per frame, both only while its object is active.
// Timed routines it starts end with it: when its object stops being active, or
// when it is destroyed, they are cut off for good.
#include <chrono>
#include <functional>

namespace platform {

class SceneObject;
class ComponentType;
class FrameLoop;

class Component {
public:
    virtual ~Component();
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // Called once, after the scene has set every field, before any start step.
    virtual void awake() {}
    virtual void start() {}
    virtual void update() {}

    SceneObject& object() const { return *object_; }
    const ComponentType& type() const { return *type_; }
    bool active() const;

    // Runs action once, on the main thread between frames, after seconds of
    // clock time; cut off if this component is deactivated or destroyed first.
    void startRoutine(double seconds, std::function<void()> action);

    // Set by the scene loader.
    void attach(SceneObject& object, const ComponentType& type, FrameLoop* loop) {
        object_ = &object;
        type_ = &type;
        loop_ = loop;
    }
    FrameLoop* loop() const { return loop_; }
    // Kept by the frame loop: whether start() has run.
    bool started() const { return started_; }
    void markStarted() { started_ = true; }

private:
    SceneObject* object_ = nullptr;
    const ComponentType* type_ = nullptr;
    FrameLoop* loop_ = nullptr;
    bool started_ = false;
};

}  // namespace platform
