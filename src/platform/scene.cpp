#include "platform/scene.h"

namespace platform {

Scene::~Scene() {
    components_.clear();
    roots_.clear();
}

SceneObject& Scene::addRoot(std::unique_ptr<SceneObject> root) {
    roots_.push_back(std::move(root));
    return *roots_.back();
}

SceneObject* Scene::find(std::string_view path) const {
    const auto slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    SceneObject* current = nullptr;
    for (const auto& root : roots_)
        if (root->name() == rootName) current = root.get();
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    while (current != nullptr && !rest.empty()) {
        const auto next = rest.find('/');
        current = current->child(rest.substr(0, next));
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
