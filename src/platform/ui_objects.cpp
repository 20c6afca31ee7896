#include "platform/ui_objects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/component.h"
#include "platform/frame_loop.h"

namespace platform {

std::int64_t Price::missing() const {
    if (!balance || *balance >= amount) return 0;
    // Far apart balances and prices would overflow a plain difference.
    const std::int64_t lack = static_cast<std::int64_t>(static_cast<std::uint64_t>(amount) - static_cast<std::uint64_t>(*balance));
    return lack > 0 ? lack : std::numeric_limits<std::int64_t>::max();
}

bool Mark::on() const {
    return std::visit([this](auto* v) { return v && static_cast<std::int64_t>(*v) == equals; }, value);
}

namespace {
constexpr std::array<std::pair<ObjectKind, std::string_view>, 5> kKindNames{{
    {ObjectKind::panel, "panel"},
    {ObjectKind::button, "button"},
    {ObjectKind::slider, "slider"},
    {ObjectKind::label, "label"},
    {ObjectKind::input, "input"},
}};

// Routines of components under a hidden object end with the hide, as a
// deactivated component's routines do.
void endRoutinesBelow(const SceneObject& object) {
    for (const auto& component : object.components())
        if (component->loop() != nullptr) component->loop()->cancelRoutinesOf(*component);
    for (const auto& child : object.children())
        if (child->shown()) endRoutinesBelow(*child);
}
}  // namespace

std::string_view kindName(ObjectKind kind) {
    for (const auto& [k, name] : kKindNames)
        if (k == kind) return name;
    return "panel";
}

std::optional<ObjectKind> kindFromName(std::string_view name) {
    for (const auto& [kind, n] : kKindNames)
        if (n == name) return kind;
    return std::nullopt;
}

SceneObject::~SceneObject() {
    // Components go first: they may still look at their objects while ending.
    components_.clear();
    if (children_.empty()) return;
    // The subtree goes with loops, not one nested destructor per level, so its
    // depth is no matter of the stack. Components end parents first, as a
    // recursive teardown would, and every object outlives all of them.
    std::vector<SceneObject*> stack;
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        SceneObject* object = stack.back();
        stack.pop_back();
        object->components_.clear();
        for (auto it = object->children_.rbegin(); it != object->children_.rend(); ++it) stack.push_back(it->get());
    }
    std::vector<std::unique_ptr<SceneObject>> subtree = std::move(children_);
    childrenByName_.clear();
    for (std::size_t i = 0; i < subtree.size(); ++i) {
        SceneObject& object = *subtree[i];
        for (auto& child : object.children_) subtree.push_back(std::move(child));
        object.children_.clear();
        object.childrenByName_.clear();
    }
}

std::string SceneObject::path() const {
    // A loop, not recursion: how deep a tree may be is no matter of the stack.
    std::vector<const std::string*> names;
    std::size_t length = 0;
    for (const SceneObject* o = this; o != nullptr; o = o->parent_) {
        names.push_back(&o->name_);
        length += o->name_.size() + 1;
    }
    std::string out;
    out.reserve(length);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (it != names.rbegin()) out += '/';
        out += **it;
    }
    return out;
}

bool SceneObject::active() const {
    for (const SceneObject* o = this; o != nullptr; o = o->parent_)
        if (!o->shown_) return false;
    return true;
}

void SceneObject::setShown(bool shown) {
    if (shown_ == shown) return;
    const bool wasActive = active();
    shown_ = shown;
    if (wasActive && !shown) endRoutinesBelow(*this);
}

SceneObject& SceneObject::addChild(std::unique_ptr<SceneObject> child) {
    child->parent_ = this;
    childrenByName_.try_emplace(child->name_, child.get());
    children_.push_back(std::move(child));
    return *children_.back();
}

SceneObject* SceneObject::child(std::string_view childName) const {
    auto it = childrenByName_.find(childName);
    return it != childrenByName_.end() ? it->second : nullptr;
}

Component& SceneObject::addComponent(std::unique_ptr<Component> component) {
    components_.push_back(std::move(component));
    return *components_.back();
}

const Button* Button::beingPressed_ = nullptr;

void Button::press() const {
    ++presses_;
    // Notices posted by the bindings (a gain floating up) know where they come from.
    struct Pressing {
        const Button* outer;
        explicit Pressing(const Button* button) : outer(beingPressed_) { beingPressed_ = button; }
        ~Pressing() { beingPressed_ = outer; }
    } pressing(this);
    for (const Binding& binding : bindings_) {
        switch (binding.action) {
            case Binding::Action::show: binding.target->show(); break;
            case Binding::Action::hide: binding.target->hide(); break;
            case Binding::Action::call: {
                const OperationInfo& op = binding.component->type().operations.at(binding.operation);
                op.invoke(*binding.component, binding.textArgument, binding.intArgument);
                break;
            }
        }
    }
}

void Slider::setValue(float value) {
    // A NaN or infinite value (an edited save) would stay in the knob and be saved
    // again; the knob stands at the minimum instead.
    if (!std::isfinite(value)) value = min_;
    value_ = std::clamp(value, min_, std::max(min_, max_));
}

void Slider::setMaximum(float maximum) {
    max_ = maximum;
    setValue(value_);
}

void Slider::setMinimum(float minimum) {
    min_ = minimum;
    setValue(value_);
}

void InputField::setCharacterLimit(int limit) {
    limit_ = std::max(0, limit);
    if (limit_ > 0 && utf8Length(text_) > static_cast<std::size_t>(limit_)) text_ = utf8Prefix(text_, static_cast<std::size_t>(limit_));
}

void InputField::type(std::string_view text) {
    text_ = limit_ > 0 ? utf8Prefix(text, static_cast<std::size_t>(limit_)) : std::string(text);
}

namespace {
// Bytes in the UTF-8 sequence that starts with lead; 1 for a stray byte.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}
}  // namespace

std::size_t utf8Length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count)
        i += std::min(sequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
    return count;
}

std::string utf8Prefix(std::string_view text, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < count && i < text.size(); ++n)
        i += std::min(sequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
    return std::string(text.substr(0, i));
}

}  // namespace platform
