/*
 * Holds a scene's object tree and finds objects by path, the root through an index of names and
 * each further step through the parent's children.
 */
#include "platform/scene.h"

namespace platform {

Scene::~Scene() {
    components_.clear();
    roots_.clear();
}

SceneObject& Scene::addRoot(std::unique_ptr<SceneObject> root) {
    // Must come before the move, which leaves root null; a later root of the same name does not
    // replace the first.
    rootsByName_.try_emplace(root->name(), root.get());
    roots_.push_back(std::move(root));
    return *roots_.back();
}

SceneObject* Scene::find(std::string_view path) const {
    const auto slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    const auto root = rootsByName_.find(rootName);
    SceneObject* current = root != rootsByName_.end() ? root->second : nullptr;
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    while (current != nullptr && !rest.empty()) {
        const auto next = rest.find('/');
        current = current->child(rest.substr(0, next));
        // A trailing slash leaves rest empty, so "Canvas/" finds Canvas.
        rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
    }
    return current;
}

std::vector<Component*> Scene::instancesOf(const ComponentType& type) const {
    std::vector<Component*> found;
    for (Component* component : components_)
        if (&component->type() == &type) found.push_back(component);
    return found;
}

}  // namespace platform
