#pragma once
#include <vector>

#include "platform/ui_objects.h"

namespace services {

// Every component of class T on the object and below it, in scene order.
template <class T>
std::vector<T*> componentsBelow(platform::SceneObject& object) {
    std::vector<T*> found;
    for (const auto& component : object.components())
        if (auto* typed = dynamic_cast<T*>(component.get())) found.push_back(typed);
    for (const auto& child : object.children()) {
        auto below = componentsBelow<T>(*child);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

}  // namespace services
