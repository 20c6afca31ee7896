#pragma once
// A loaded scene: the tree of scene objects with their components.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/component_type.h"
#include "platform/ui_objects.h"

namespace platform {

class Scene {
public:
    Scene() = default;
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    int index = -1;
    std::string file;

    SceneObject& addRoot(std::unique_ptr<SceneObject> root);
    const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }

    // "Canvas/Shop/Apfel"; nullptr when there is no such object. Each step is
    // one index look-up.
    SceneObject* find(std::string_view path) const;

    // Every component in the order the scene file creates them.
    const std::vector<Component*>& components() const { return components_; }
    void registerComponent(Component& component) { components_.push_back(&component); }
    std::vector<Component*> instancesOf(const ComponentType& type) const;

    // Visits every object, parents before children.
    template <class F>
    void forEachObject(F&& visit) const {
        for (const auto& root : roots_) visitTree(*root, visit);
    }

private:
    template <class F>
    static void visitTree(SceneObject& object, F& visit) {
        visit(object);
        for (const auto& child : object.children()) visitTree(*child, visit);
    }

    std::vector<std::unique_ptr<SceneObject>> roots_;
    std::unordered_map<std::string_view, SceneObject*> rootsByName_;  // the first root of each name
    std::vector<Component*> components_;
};

}  // namespace platform
