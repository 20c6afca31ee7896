#pragma once
// One table per component class: its fields, operations and process-wide values
// by name. The scene loader, the headless runner and the save system all bind
// through it, once, when they start; nothing looks names up per frame.
//
// A class declares its table in a static describe(), for example:
//
//   void Essenshop::describe(platform::Describer<Essenshop>& d) {
//       d.value("Unlimitedhunger", &Unlimitedhunger);
//       d.field("SondenKnopf", &Essenshop::SondenKnopf);
//       d.operation("Apfel", &Essenshop::Apfel);
//   }
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "platform/component.h"
#include "platform/ui_objects.h"

namespace platform {

// A text that may be missing altogether (distinct from the empty text).
using Text = std::optional<std::string>;

// Where a plain value lives: a process-wide value or a component's field.
using ValueRef = std::variant<bool*, std::int32_t*, std::int64_t*, float*, double*, Text*>;

std::string_view valueKindName(const ValueRef& ref);

enum class FieldKind { plain, object, component };

struct FieldInfo {
    std::string name;
    FieldKind kind = FieldKind::plain;
    ObjectKind objectKind = ObjectKind::panel;  // for object fields; panel accepts any object
    std::type_index componentClass = typeid(void);  // for component fields
    std::function<ValueRef(Component&)> plain;
    std::function<bool(Component&, SceneObject*)> setObject;  // false when the kind does not fit
    std::function<SceneObject*(Component&)> getObject;
    std::function<bool(Component&, Component*)> setComponent;  // false when the class does not fit
    std::function<Component*(Component&)> getComponent;
};

enum class ArgumentKind { none, text, integer };

struct OperationInfo {
    std::string name;
    ArgumentKind argument = ArgumentKind::none;
    std::function<void(Component&, const std::string& text, std::int32_t integer)> invoke;
};

// What a ValueRef points at, as a value.
using PlainValue = std::variant<bool, std::int32_t, std::int64_t, float, double, Text>;

struct ValueInfo {
    std::string name;
    ValueRef ref;
    // Its value when the class was described: at the program's start, as the
    // registry is built before the game runs.
    PlainValue start;
};

class ComponentType {
public:
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::type_index cppClass = typeid(void);
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    std::vector<ValueInfo> values;
    // Start steps of such components run before every other start step of the
    // same frame (the save system's load must come before anyone reads a saved value).
    bool startsFirst = false;

    const FieldInfo* field(std::string_view fieldName) const;
    const OperationInfo* operation(std::string_view operationName) const;
    std::optional<std::size_t> operationIndex(std::string_view operationName) const;
    const ValueInfo* value(std::string_view valueName) const;
};

template <class T>
class Describer {
public:
    explicit Describer(ComponentType& type) : type_(type) {}

    // A process-wide value (a static member).
    template <class V>
    void value(std::string name, V* where) {
        type_.values.push_back({std::move(name), ValueRef(where), PlainValue(*where)});
    }

    // An instance field: a plain value, a scene object, or another component.
    template <class V>
    void field(std::string name, V T::*member) {
        FieldInfo info;
        info.name = std::move(name);
        if constexpr (std::is_pointer_v<V>) {
            using Pointee = std::remove_pointer_t<V>;
            if constexpr (std::is_base_of_v<SceneObject, Pointee>) {
                info.kind = FieldKind::object;
                info.objectKind = objectKindOf<Pointee>();
                info.setObject = [member](Component& c, SceneObject* object) {
                    if (object == nullptr) {
                        static_cast<T&>(c).*member = nullptr;
                        return true;
                    }
                    auto* typed = dynamic_cast<Pointee*>(object);
                    if (typed == nullptr) return false;
                    static_cast<T&>(c).*member = typed;
                    return true;
                };
                info.getObject = [member](Component& c) -> SceneObject* { return static_cast<T&>(c).*member; };
            } else {
                static_assert(std::is_base_of_v<Component, Pointee>, "a pointer field must point at an object or a component");
                info.kind = FieldKind::component;
                info.componentClass = typeid(Pointee);
                info.setComponent = [member](Component& c, Component* other) {
                    if (other == nullptr) {
                        static_cast<T&>(c).*member = nullptr;
                        return true;
                    }
                    auto* typed = dynamic_cast<Pointee*>(other);
                    if (typed == nullptr) return false;
                    static_cast<T&>(c).*member = typed;
                    return true;
                };
                info.getComponent = [member](Component& c) -> Component* { return static_cast<T&>(c).*member; };
            }
        } else {
            info.plain = [member](Component& c) { return ValueRef(&(static_cast<T&>(c).*member)); };
        }
        type_.fields.push_back(std::move(info));
    }

    // This class's start step runs before the start steps of all other classes in
    // the same frame; among such classes the scene order holds.
    void startFirst() { type_.startsFirst = true; }

    void operation(std::string name, void (T::*op)()) {
        type_.operations.push_back({std::move(name), ArgumentKind::none,
                                    [op](Component& c, const std::string&, std::int32_t) { (static_cast<T&>(c).*op)(); }});
    }
    void operation(std::string name, void (T::*op)(const std::string&)) {
        type_.operations.push_back({std::move(name), ArgumentKind::text,
                                    [op](Component& c, const std::string& text, std::int32_t) { (static_cast<T&>(c).*op)(text); }});
    }
    void operation(std::string name, void (T::*op)(std::string)) {
        type_.operations.push_back({std::move(name), ArgumentKind::text,
                                    [op](Component& c, const std::string& text, std::int32_t) { (static_cast<T&>(c).*op)(text); }});
    }
    void operation(std::string name, void (T::*op)(std::int32_t)) {
        type_.operations.push_back({std::move(name), ArgumentKind::integer,
                                    [op](Component& c, const std::string&, std::int32_t value) { (static_cast<T&>(c).*op)(value); }});
    }

private:
    template <class O>
    static constexpr ObjectKind objectKindOf() {
        if constexpr (std::is_same_v<O, Button>) return ObjectKind::button;
        else if constexpr (std::is_same_v<O, Slider>) return ObjectKind::slider;
        else if constexpr (std::is_same_v<O, Label>) return ObjectKind::label;
        else if constexpr (std::is_same_v<O, InputField>) return ObjectKind::input;
        else return ObjectKind::panel;
    }

    ComponentType& type_;
};

// The ordered list of every component class the scenes may use.
class ComponentRegistry {
public:
    template <class T>
    void add(std::string name) {
        auto type = std::make_unique<ComponentType>();
        type->name = std::move(name);
        type->create = [] { return std::make_unique<T>(); };
        type->cppClass = typeid(T);
        Describer<T> describer(*type);
        T::describe(describer);
        types_.push_back(std::move(type));
    }

    const ComponentType* find(std::string_view name) const;
    const ComponentType* find(std::type_index cppClass) const;
    const std::vector<std::unique_ptr<ComponentType>>& types() const { return types_; }

    // Puts every process-wide value of every class back to its start value, as
    // if the program had just started (before a whole saved game is loaded anew).
    void restoreStartValues() const;

private:
    std::vector<std::unique_ptr<ComponentType>> types_;
};

}  // namespace platform
