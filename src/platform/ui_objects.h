#pragma once
// Retained UI objects of a scene. The game holds pointers to them (bound once
// when the scene loads) and changes their state; renderers only draw that state.
//
// Every object is a panel: it can be shown or hidden, and it is active (drawn,
// its components run) only when it and all of its parents are shown. Buttons,
// sliders, labels and input fields add their own state on top.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>
#include <cstdint>

#include "platform/component.h"
#include "platform/text_args.h"

namespace platform {

enum class ObjectKind { panel, button, slider, label, input };

std::string_view kindName(ObjectKind kind);
std::optional<ObjectKind> kindFromName(std::string_view name);

// What a row costs and from which process-wide balance (bound once when the
// scene loads). Only the look follows it: a row whose balance is short is drawn
// dimmed with the amount missing, and a press still reaches the operation,
// which decides as it always does.
struct Price {
    std::int64_t amount = 0;
    const std::int64_t* balance = nullptr;
    std::string from;  // the balance's name, "Stats.Geld"
    // How much the balance lacks now; 0 when it covers the amount.
    std::int64_t missing() const;
};

// An object marked while a process-wide value equals a number (the language
// in force among the language buttons); the look alone follows it.
struct Mark {
    std::variant<const bool*, const std::int32_t*, const std::int64_t*> value{static_cast<const bool*>(nullptr)};
    std::int64_t equals = 0;
    std::string from;
    bool on() const;
};

// Place of an object in the portrait 540 x 960 canvas, relative to the canvas.
struct Layout {
    float x = 0, y = 0, width = 0, height = 0;
};

class SceneObject {
public:
    SceneObject(std::string name, ObjectKind kind) : name_(std::move(name)), kind_(kind) {}
    virtual ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& name() const { return name_; }
    ObjectKind kind() const { return kind_; }
    // "Canvas/Shop/Apfel": names from the root, joined by "/".
    std::string path() const;

    bool shown() const { return shown_; }
    // Hiding an active object cuts off the timed routines of every component below it.
    void setShown(bool shown);
    void show() { setShown(true); }
    void hide() { setShown(false); }
    // Shown together with every parent.
    bool active() const;

    SceneObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
    SceneObject& addChild(std::unique_ptr<SceneObject> child);
    // The first child of that name; found by an index, so wide panels load and
    // resolve paths in time linear in their size.
    SceneObject* child(std::string_view name) const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    Component& addComponent(std::unique_ptr<Component> component);

    // What a renderer needs: a localization key for the caption, a picture name, a place.
    std::string captionKey;
    std::string caption;  // the caption's text in the current language
    // Filled into the caption's placeholders, in the language's own number
    // format, whenever a language is applied (prices kept as numbers).
    TextArgs captionArgs;
    std::string picture;
    Layout layout;
    // A look the renderer draws the object with; the game itself never reads it.
    std::string style;
    // While a modal object is active, input goes only to objects inside the
    // topmost one (see platform/input_rule.h).
    bool modal = false;
    std::optional<Price> price;
    std::optional<Mark> mark;

private:
    std::string name_;
    ObjectKind kind_;
    bool shown_ = true;
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    // Keys view the children's own names, which never change.
    std::unordered_map<std::string_view, SceneObject*> childrenByName_;
    std::vector<std::unique_ptr<Component>> components_;
};

// A panel is any scene object; the alias names the role a field plays.
using Panel = SceneObject;

// What a press does: call an operation of a component, or show or hide an object.
struct Binding {
    enum class Action { call, show, hide };
    Action action = Action::call;
    Component* component = nullptr;  // for call
    std::size_t operation = 0;       // index into the component type's operations
    std::string textArgument;        // for an operation taking a text
    int intArgument = 0;             // for an operation taking an integer
    SceneObject* target = nullptr;   // for show and hide
};

class Button final : public SceneObject {
public:
    explicit Button(std::string name) : SceneObject(std::move(name), ObjectKind::button) {}
    bool pressable() const { return pressable_; }
    void setPressable(bool pressable) { pressable_ = pressable; }
    const std::vector<Binding>& bindings() const { return bindings_; }
    void addBinding(Binding binding) { bindings_.push_back(std::move(binding)); }
    // Runs every binding in order, as a player's press does. The caller checks
    // that the button is active and pressable.
    void press() const;
    // Presses so far, by a player or a script: a renderer shows each one.
    std::uint32_t pressCount() const { return presses_; }
    // The button whose bindings are running now (main thread), or null.
    static const Button* beingPressed() { return beingPressed_; }

private:
    bool pressable_ = true;
    std::vector<Binding> bindings_;
    mutable std::uint32_t presses_ = 0;
    static const Button* beingPressed_;
};

// The value always stays within minimum and maximum, as a slider's knob does;
// a value that is not a finite number puts the knob at the minimum.
class Slider final : public SceneObject {
public:
    explicit Slider(std::string name) : SceneObject(std::move(name), ObjectKind::slider) {}
    float value() const { return value_; }
    float minimum() const { return min_; }
    float maximum() const { return max_; }
    void setValue(float value);
    void setMaximum(float maximum);
    void setMinimum(float minimum);

private:
    float value_ = 0, min_ = 0, max_ = 1;
};

class Label final : public SceneObject {
public:
    explicit Label(std::string name) : SceneObject(std::move(name), ObjectKind::label) {}
    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }

private:
    std::string text_;
};

// Text typed by the player; the limit counts characters (code points), not bytes.
// A limit of 0 means no limit.
class InputField final : public SceneObject {
public:
    explicit InputField(std::string name) : SceneObject(std::move(name), ObjectKind::input) {}
    const std::string& text() const { return text_; }
    int characterLimit() const { return limit_; }
    void setCharacterLimit(int limit);
    // Replaces the text as typing would: what goes past the limit is not taken.
    void type(std::string_view text);
    void setText(std::string text) { type(text); }

private:
    std::string text_;
    int limit_ = 0;
};

// Number of UTF-8 code points in text; an invalid byte counts as one.
std::size_t utf8Length(std::string_view text);
// The first count code points of text.
std::string utf8Prefix(std::string_view text, std::size_t count);

}  // namespace platform
