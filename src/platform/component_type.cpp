/*
 * Finds component types by name or C++ class, finds their fields, operations and values by name,
 * and resets values to their start. Each search is linear and returns the first match or nothing,
 * so a later duplicate name stays hidden. Pointers to fields, operations and values lead into the
 * type's own lists and last no longer than it does.
 */
#include "platform/component_type.h"

namespace platform {

std::string_view valueKindName(const ValueRef& ref) {
    // One overload per pointer type: a kind added to ValueRef needs its own here, or std::visit
    // does not compile.
    struct Namer {
        std::string_view operator()(bool*) const { return "boolean"; }
        std::string_view operator()(std::int32_t*) const { return "32-bit integer"; }
        std::string_view operator()(std::int64_t*) const { return "64-bit integer"; }
        std::string_view operator()(float*) const { return "float"; }
        std::string_view operator()(double*) const { return "double"; }
        std::string_view operator()(Text*) const { return "text"; }
    };
    return std::visit(Namer{}, ref);
}

const FieldInfo* ComponentType::field(std::string_view fieldName) const {
    for (const auto& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

const OperationInfo* ComponentType::operation(std::string_view operationName) const {
    auto index = operationIndex(operationName);
    // This tests whether there is an index, not its value, so the operation at index 0 is found
    // too.
    return index ? &operations[*index] : nullptr;
}

std::optional<std::size_t> ComponentType::operationIndex(std::string_view operationName) const {
    for (std::size_t i = 0; i < operations.size(); ++i)
        if (operations[i].name == operationName) return i;
    return std::nullopt;
}

const ValueInfo* ComponentType::value(std::string_view valueName) const {
    for (const auto& v : values)
        if (v.name == valueName) return &v;
    return nullptr;
}

const ComponentType* ComponentRegistry::find(std::string_view name) const {
    for (const auto& type : types_)
        if (type->name == name) return type.get();
    return nullptr;
}

const ComponentType* ComponentRegistry::find(std::type_index cppClass) const {
    for (const auto& type : types_)
        if (type->cppClass == cppClass) return type.get();
    return nullptr;
}

// Writes through each value's pointer. The pointer's type picks what is read from start (a float*
// takes a float), so start must hold that very type.
void ComponentRegistry::restoreStartValues() const {
    for (const auto& type : types_)
        for (const auto& value : type->values)
            std::visit([&value](auto* where) { *where = std::get<std::remove_pointer_t<decltype(where)>>(value.start); }, value.ref);
}

}  // namespace platform
