/*
 * Turns script lines into actions on a running game session and writes the answers to one output
 * stream. run() hands each line to execute(), which splits off the command word and calls
 * dispatch(); the command methods then find objects, operations and values by name through the
 * component registry and the current scene. A command fails by throwing Failure, which execute()
 * prints and remembers for the exit code, so the script goes on with its next line. After a
 * command, failed or not, execute() settles background work and collects log lines before the next
 * line is read.
 */
#include "script_runner.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <istream>
#include <ostream>
#include <type_traits>

#include "persistence/save_keys.h"
#include "persistence/save_worker.h"
#include "platform/background_work.h"
#include "platform/settings.h"
#include "platform/file_drop.h"
#include "platform/float_text.h"
#include "platform/input_rule.h"
#include "platform/settings.h"
#include "platform/wall_clock.h"
#include "service_state.h"
#include "value_text.h"

namespace headless {

namespace {
// The result is a view into the caller's text and is valid only as long as that text. A carriage
// return is cut at the end only.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// First word and the rest after one separating blank (kept verbatim).
std::pair<std::string_view, std::string_view> splitWord(std::string_view text) {
    // Only a blank ends the word, not a tab, and only one blank is taken: "type a/b  hi" gives
    // "type" and "a/b  hi"; splitting the rest again gives "a/b" and " hi", with the second blank
    // kept.
    const auto blank = text.find(' ');
    if (blank == std::string_view::npos) return {text, {}};
    return {text.substr(0, blank), text.substr(blank + 1)};
}

// Splits at the first dot, so "savesystem.Save" gives "savesystem" and "Save". Without a dot the
// second part is empty, which resolveObject() and plainValue() take to mean that no member was
// named.
std::pair<std::string_view, std::string_view> splitDot(std::string_view name) {
    const auto dot = name.find('.');
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// Why object takes no input, as the player would be told; empty when it does.
std::string inputRefusalText(const platform::SceneObject& object, std::string_view name, const platform::SceneObject* topModal) {
    const std::string what = std::string(platform::kindName(object.kind())) + " \"" + std::string(name) + "\"";
    switch (platform::inputRefusal(object, topModal)) {
        case platform::InputRefusal::none: return {};
        case platform::InputRefusal::hidden: return what + " is hidden";
        case platform::InputRefusal::notPressable: return what + " is not pressable";
        // topModal is used without a null check, so this answer must come back only when a modal
        // was passed in.
        case platform::InputRefusal::behindModal: return what + " is behind " + topModal->path();
    }
    return {};
}

// The whole text has to be the number: for "12x" from_chars stops at the x, short of the end, and
// the result is false although value is already 12. Callers must therefore not use value after a
// false result. Blanks, a leading plus and out-of-range numbers are refused for the integer types,
// as is a minus sign when N is unsigned.
template <class N>
bool parseWhole(std::string_view text, N& value) {
    if constexpr (std::is_same_v<N, double>) {
        const auto parsed = platform::parseDouble(text);
        if (parsed) value = *parsed;
        return parsed.has_value();
    } else {
        auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        return result.ec == std::errc{} && result.ptr == text.data() + text.size();
    }
}
}  // namespace

ScriptRunner::ScriptRunner(game::Session& session, std::ostream& out)
    : session_(session), out_(out), log_(std::make_shared<RunnerLog>(out)) {
    platform::log::addSink(log_);
    // A scene the game itself switches to (the game scene after sign-in) can fail to
    // load too: that fails the command whose frames it happened in.
    session_.loop().onSceneErrors = [this](const std::vector<platform::SceneError>& errors) {
        // Only gathered here; reportSceneErrors() throws them together later, so no Failure has to
        // pass through the frame loop that calls this.
        for (const auto& error : errors) sceneErrors_.push_back(error.text());
    };
}

// Undoes both registrations of the constructor. The callback captures this and must not outlive
// the runner, and the log sink holds a reference to the output stream. The session therefore has
// to be alive still when the runner is destroyed.
ScriptRunner::~ScriptRunner() {
    session_.loop().onSceneErrors = nullptr;
    platform::log::removeSink(log_);
}

int ScriptRunner::run(std::istream& in, std::string_view prompt) {
    return run(
        [&in]() -> std::optional<std::string> {
            std::string line;
            // A last line without a line end still counts as read; only the attempt after it fails
            // and ends the run.
            if (!std::getline(in, line)) return std::nullopt;
            return line;
        },
        prompt);
}

// A failed command does not end the loop, it only makes the result 1. The loop ends when
// stopping() turns true, when nextLine() gives nullopt or when the output stream has failed.
int ScriptRunner::run(const std::function<std::optional<std::string>()>& nextLine, std::string_view prompt) {
    while (!stopping()) {
        // The flush also shows whether the last command's answer reached its reader.
        if (!(out_ << prompt << std::flush)) break;
        const auto line = nextLine();
        // stopping() is asked again because nextLine() can take long; a line that arrives after it
        // has turned true is dropped unexecuted.
        if (!line || stopping()) break;
        execute(*line);
    }
    // The flush comes before outputLost() is asked, so that a write that fails only when the
    // buffer is emptied still counts in the exit code.
    out_.flush();
    return failed_ || outputLost() ? 1 : 0;
}

bool ScriptRunner::outputLost() const { return out_.fail(); }

// Returns false only when the command threw Failure. Empty lines and lines starting with # count
// as success and return early, without settling work or calling afterCommand.
bool ScriptRunner::execute(std::string_view line) {
    // Only the command word is trimmed: a text argument keeps its blanks.
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') return true;
    auto [command, rest] = splitWord(line);
    bool ok = true;
    try {
        dispatch(command, rest);
    } catch (const Failure& failure) {
        out_ << "error: " << failure.message << '\n';
        failed_ = true;
        ok = false;
    }
    // Runs after a failed command too, which may have logged lines or started work before it
    // threw. It comes before afterCommand so that the hook finds the command's log lines already
    // in the window.
    settleBackgroundWork();
    if (afterCommand) afterCommand();
    return ok;
}

void ScriptRunner::addCommand(std::string name, std::string helpLine, ExtraCommand run) {
    // Adding a name a second time replaces the first entry. dispatch() tries the built-in names
    // before these, so an extra command needs a name that no built-in has.
    extras_[std::move(name)] = Extra{std::move(helpLine), std::move(run)};
}

// Commands that get rest untrimmed either trim it themselves or need its blanks, as type, echo and
// the text argument of call do.
void ScriptRunner::dispatch(std::string_view command, std::string_view rest) {
    if (command == "call") return call(rest);
    if (command == "press") return press(rest);
    if (command == "slide") return slide(rest);
    if (command == "type") return type(rest);
    if (command == "drop") return drop(trim(rest));
    if (command == "frames") return frames(rest);
    if (command == "wait") return wait(rest);
    if (command == "away") return away(trim(rest));
    if (command == "spoil") return spoil(trim(rest));
    if (command == "print") return print(trim(rest));
    if (command == "set") return set(rest);
    if (command == "screen") return screen();
    if (command == "log") return showLog();
    if (command == "expect-log") return expectLog(rest);
    if (command == "scene") return scene(trim(rest));
    if (command == "setting") return setting(rest);
    if (command == "help") return help();
    if (command == "echo") return echo(rest);
    if (command == "quit") {
        quit_ = true;
        return;
    }
    if (auto extra = extras_.find(command); extra != extras_.end()) {
        // An extra command reports a problem by returning its text; throwing it here as Failure
        // gives it the same "error:" line and exit code as a built-in one.
        if (auto problem = extra->second.run(rest)) throw Failure{*problem};
        return;
    }
    throw Failure{"unknown command \"" + std::string(command) + "\" (try help)"};
}

platform::Scene& ScriptRunner::currentScene() {
    platform::Scene* scene = session_.loop().scene();
    if (!scene) throw Failure{"no scene is loaded"};
    return *scene;
}

// Scripts name a class, not an object, so the name is only clear when the scene holds exactly one
// such component; none or several is a failure that tells the count.
platform::Component& ScriptRunner::singleInstance(std::string_view className) {
    const platform::ComponentType* type = session_.loop().registry().find(className);
    if (!type) throw Failure{"unknown component class \"" + std::string(className) + "\""};
    auto all = currentScene().instancesOf(*type);
    if (all.size() != 1)
        throw Failure{"the scene holds " + std::to_string(all.size()) + " " + type->name + " components, not one"};
    return *all.front();
}

// An object path, or Class.field naming a field that references an object.
platform::SceneObject* ScriptRunner::resolveObject(std::string_view name) {
    // An object path wins; the name is read as Class.field only when no object has it. Null stands
    // for an unknown class or field, a plain field, a class without exactly one instance and a
    // reference that is unset, and the caller words the error. A missing scene throws instead.
    platform::Scene& scene = currentScene();
    if (platform::SceneObject* object = scene.find(name)) return object;
    auto [className, fieldName] = splitDot(name);
    const platform::ComponentType* type = session_.loop().registry().find(className);
    if (!type || fieldName.empty()) return nullptr;
    const platform::FieldInfo* field = type->field(fieldName);
    if (!field || field->kind == platform::FieldKind::plain) return nullptr;
    auto all = scene.instancesOf(*type);
    if (all.size() != 1) return nullptr;
    if (field->kind == platform::FieldKind::object) return field->getObject(*all.front());
    platform::Component* other = field->getComponent(*all.front());
    return other ? &other->object() : nullptr;
}

platform::SceneObject& ScriptRunner::requireObject(std::string_view name) {
    platform::SceneObject* object = resolveObject(name);
    if (!object) throw Failure{"no object \"" + std::string(name) + "\""};
    return *object;
}

void ScriptRunner::call(std::string_view rest) {
    auto [target, argument] = splitWord(rest);
    auto [className, opName] = splitDot(target);
    platform::Component& component = singleInstance(className);
    const platform::OperationInfo* op = component.type().operation(opName);
    if (!op) throw Failure{component.type().name + " has no operation \"" + std::string(opName) + "\""};
    std::int32_t integer = 0;
    switch (op->argument) {
        case platform::ArgumentKind::none:
            if (!trim(argument).empty()) throw Failure{std::string(target) + " takes no argument"};
            break;
        case platform::ArgumentKind::integer:
            // The parse goes straight into 32 bits, so 2147483647 is accepted and 2147483648 is
            // refused rather than wrapped.
            if (!parseWhole(trim(argument), integer)) throw Failure{std::string(target) + " takes a 32-bit whole number"};
            break;
        case platform::ArgumentKind::text: break;
    }
    // Both forms of the argument are handed over whatever the operation takes: the text untrimmed,
    // and integer, which stays 0 unless the operation's kind is integer.
    op->invoke(component, std::string(argument), integer);
}

void ScriptRunner::press(std::string_view rest) {
    rest = trim(rest);
    const platform::SceneObject* topModal = platform::topmostActiveModal(currentScene());
    if (platform::SceneObject* object = resolveObject(rest)) {
        if (object->kind() != platform::ObjectKind::button) throw Failure{"\"" + std::string(rest) + "\" is not a button"};
        requireInput(*object, rest, topModal);
        return static_cast<platform::Button&>(*object).press();
    }

    // Class.op [arg]: the button taking input whose bindings make that call.
    const auto [target, argument] = splitWord(rest);
    const auto [className, opName] = splitDot(target);
    // A plain copy for the lambda below: clang 14 cannot capture a structured binding.
    const std::string_view wantedArgument = argument;
    const platform::ComponentType* type = session_.loop().registry().find(className);
    if (!type || !type->operation(opName)) throw Failure{"no object or operation \"" + std::string(rest) + "\""};
    const std::size_t opIndex = *type->operationIndex(opName);
    // rest is trimmed, so target is shorter only when an argument follows. "Shop.Buy" (8 of 8
    // characters) matches a binding with whatever argument; "Shop.Buy 3" (8 of 10) matches only
    // one with the argument 3.
    const bool withArgument = target.size() < rest.size();
    platform::Button* found = nullptr;
    std::string refused;  // why the first matching button takes no input
    // The first button in visiting order that both makes the call and takes input wins. Matching
    // buttons that refuse input are passed over, and the first one's reason is kept for the error.
    // Once found is set, the remaining visits return at once.
    currentScene().forEachObject([&](platform::SceneObject& object) {
        if (found || object.kind() != platform::ObjectKind::button) return;
        auto& button = static_cast<platform::Button&>(object);
        for (const auto& binding : button.bindings()) {
            if (binding.action != platform::Binding::Action::call || &binding.component->type() != type || binding.operation != opIndex)
                continue;
            if (withArgument) {
                const auto& op = type->operations[opIndex];
                // Integers are compared as text, so "3" matches a binding with 3 but "03" does
                // not.
                const std::string expected = op.argument == platform::ArgumentKind::integer ? std::to_string(binding.intArgument)
                                                                                              : binding.textArgument;
                if (expected != wantedArgument) continue;
            }
            // Whether input is refused depends on the button and not on the binding, so the first
            // matching binding settles this button and the others need no look.
            std::string why = inputRefusalText(button, button.path(), topModal);
            if (why.empty()) found = &button;
            else if (refused.empty()) refused = std::move(why);
            return;
        }
    });
    if (!found)
        throw Failure{refused.empty() ? "no button calls " + std::string(rest)
                                      : "no button taking input calls " + std::string(rest) + " (" + refused + ")"};
    // The press waits until the visit is over, so that whatever the bindings do to the scene
    // cannot disturb the walk over its objects.
    found->press();
}

void ScriptRunner::requireInput(const platform::SceneObject& object, std::string_view name, const platform::SceneObject* topModal) {
    if (std::string why = inputRefusalText(object, name, topModal); !why.empty()) throw Failure{why};
}

void ScriptRunner::slide(std::string_view rest) {
    auto [name, value] = splitWord(trim(rest));
    platform::SceneObject& object = requireObject(name);
    if (object.kind() != platform::ObjectKind::slider) throw Failure{"\"" + std::string(name) + "\" is not a slider"};
    float number = 0;
    // The value is checked before the object's state, so a malformed number is reported as such
    // even when the slider is hidden or behind a modal.
    if (auto problem = parseValue(platform::ValueRef(&number), trim(value))) throw Failure{"slide: " + *problem};
    // No knob stands at nan: it would pass the range check and reach the game as an amount.
    if (std::isnan(number)) throw Failure{"slide: expected a number, not nan"};
    requireInput(object, name, platform::topmostActiveModal(currentScene()));
    static_cast<platform::Slider&>(object).setValue(number);
}

void ScriptRunner::type(std::string_view rest) {
    // rest is not trimmed, since the blanks may be part of what is typed: "type a/b  hi" types "
    // hi". With no text after the path, an empty text is typed.
    auto [name, text] = splitWord(rest);
    platform::SceneObject& object = requireObject(name);
    if (object.kind() != platform::ObjectKind::input) throw Failure{"\"" + std::string(name) + "\" is not an input field"};
    requireInput(object, name, platform::topmostActiveModal(currentScene()));
    static_cast<platform::InputField&>(object).type(text);
}

// As the window does with a file dropped on it.
void ScriptRunner::drop(std::string_view file) {
    if (file.empty()) throw Failure{"drop takes a file name"};
    if (!platform::dropFile(std::filesystem::path(std::string(file)))) throw Failure{"nothing in this scene takes dropped files"};
}

void ScriptRunner::runFrames(std::uint64_t count) {
    for (std::uint64_t i = 0; i < count && !stopping(); ++i) runOneFrame();
    // Thrown after the batch and not from within it, so one Failure carries the errors of all its
    // frames and the frames after a failed load still run.
    reportSceneErrors();
}

// Under the virtual clock the frame loop has waited for the frame's background
// work; its log lines follow the frame's own.
void ScriptRunner::runOneFrame() {
    session_.runFrame();
    log_->collect();
    // Called after collect(), so the hook finds the lines that other threads logged in this frame
    // already in the window.
    if (afterFrame) afterFrame();
}

// A command outside frames can start background work too (call savesystem.Save).
void ScriptRunner::settleBackgroundWork() {
    // Waiting under the virtual clock makes a script's results independent of how fast the worker
    // is. Otherwise nothing waits here, and lines from work still going on are picked up by a
    // later collect().
    if (session_.clock().isVirtual()) platform::backgroundWork().settle();
    log_->collect();
}

void ScriptRunner::reportSceneErrors() {
    if (sceneErrors_.empty()) return;
    std::string message = "the scene could not be loaded:";
    for (const auto& error : sceneErrors_) message += "\n  " + error;
    // Cleared before the throw, or the next batch of frames would report the same errors again.
    sceneErrors_.clear();
    throw Failure{message};
}

void ScriptRunner::frames(std::string_view rest) {
    // Unsigned, so "frames -1" fails in parseWhole() instead of becoming a huge count. 0 is
    // accepted and runs no frame.
    std::uint64_t count = 0;
    if (!parseWhole(trim(rest), count)) throw Failure{"frames takes a whole number"};
    if (count > kMaxFrames) throw Failure{"frames takes at most " + std::to_string(kMaxFrames) + " frames at a time"};
    runFrames(count);
}

void ScriptRunner::wait(std::string_view rest) {
    double seconds = 0;
    // The isfinite() test is needed for nan in particular: each comparison with nan is false, so
    // it would pass both the test for negative numbers and the upper limit.
    if (!parseWhole(trim(rest), seconds) || !std::isfinite(seconds) || seconds < 0)
        throw Failure{"wait takes a number of seconds"};
    // Far below where the clock's nanoseconds would overflow.
    if (seconds > static_cast<double>(kMaxWaitSeconds))
        throw Failure{"wait takes at most " + std::to_string(kMaxWaitSeconds) + " seconds at a time"};
    // The end is fixed once, and whole frames run until the clock reaches it, so the wait can
    // overshoot by part of a frame: with frames of 1/60 s, "wait 0.02" takes two. "wait 0" runs
    // none.
    const platform::Duration until = session_.clock().now() + platform::secondsToDuration(seconds);
    while (session_.clock().now() < until && !stopping()) runOneFrame();
}

// The wall clock jumps, as if the game had been closed that long (back when
// negative); nothing runs. Before the first frame of a continued game, it is
// the time away that the game's start pays for.
void ScriptRunner::away(std::string_view rest) {
    std::int64_t seconds = 0;
    const auto parsed = std::from_chars(rest.data(), rest.data() + rest.size(), seconds);
    if (rest.empty() || parsed.ec != std::errc{} || parsed.ptr != rest.data() + rest.size())
        throw Failure{"away takes a whole number of seconds (negative moves the clock back)"};
    // The cast comes before the minus, so that the lower bound is negative even if the constant's
    // type is unsigned. Both limits themselves are allowed.
    if (seconds > static_cast<std::int64_t>(kMaxWaitSeconds) || seconds < -static_cast<std::int64_t>(kMaxWaitSeconds))
        throw Failure{"away takes at most " + std::to_string(kMaxWaitSeconds) + " seconds either way"};
    platform::wallClock().move(seconds);
}

// Makes the save file of a game key unreadable, as a failing disk would, so
// that scripts and tours can show what the next start makes of it.
void ScriptRunner::spoil(std::string_view rest) {
    // Has to come before the path is built: rest becomes a file name in the data directory, and an
    // unknown key would leave a stray file there.
    if (!persistence::findSavedKey(rest)) throw Failure{"spoil takes a key the game saves (\"" + std::string(rest) + "\" is none)"};
    // A save still being written by the worker could otherwise land after the spoiled text and
    // replace it.
    persistence::SaveWorker::instance().wait();
    const std::filesystem::path file = platform::dataDir() / std::string(rest);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "\xEF\xBB\xBFnot a save file";
    // This one test covers opening, writing and flushing, since a stream that failed to open stays
    // failed through the later steps.
    if (!out.flush()) throw Failure{"spoil: cannot write " + file.string()};
}

// Class.value (process-wide) or Class.field (a plain field of the single instance).
std::optional<platform::ValueRef> ScriptRunner::plainValue(std::string_view name) {
    auto [className, member] = splitDot(name);
    const platform::ComponentType* type = session_.loop().registry().find(className);
    if (!type || member.empty()) return std::nullopt;
    // A process-wide value wins over a field of the same name and needs no scene. A plain field
    // goes through singleInstance(), which throws unless there is exactly one component. A
    // reference field gives nullopt, so that print() and set() go on to treat the name as an
    // object.
    if (const platform::ValueInfo* value = type->value(member)) return value->ref;
    if (const platform::FieldInfo* field = type->field(member); field && field->kind == platform::FieldKind::plain)
        return field->plain(singleInstance(className));
    return std::nullopt;
}

// The name is tried as a service, then as a plain value, then as an object, and the first that
// knows it answers. The order matters where one name could mean two of these.
void ScriptRunner::print(std::string_view name) {
    if (auto state = serviceState(name)) {
        out_ << name << " = " << *state << '\n';
        return;
    }
    if (auto ref = plainValue(name)) {
        out_ << name << " = " << valueText(*ref) << '\n';
        return;
    }
    platform::SceneObject* object = resolveObject(name);
    if (!object) {
        // A reference field that the scene leaves unset.
        auto [className, member] = splitDot(name);
        if (const platform::ComponentType* type = session_.loop().registry().find(className); type && type->field(member)) {
            out_ << name << " = none\n";
            return;
        }
        throw Failure{"nothing called \"" + std::string(name) + "\""};
    }
    out_ << name << " = " << objectState(*object) << '\n';
}

void ScriptRunner::set(std::string_view rest) {
    auto [name, value] = splitWord(trim(rest));
    if (auto ref = plainValue(name)) {
        if (auto problem = parseValue(*ref, trim(value))) throw Failure{std::string(name) + ": " + *problem};
        return;
    }
    platform::SceneObject& object = requireObject(name);
    // rest was trimmed as a whole, so value can still begin with blanks. They are cut for a plain
    // value above but kept here, where they may belong to an object's text.
    if (auto problem = setObjectState(object, value)) throw Failure{std::string(name) + ": " + *problem};
}

void ScriptRunner::screen() {
    currentScene().forEachObject([this](platform::SceneObject& object) {
        if (!object.active()) return;
        // Uses objectState() as print() does, so both commands show an object's state in the same
        // form.
        out_ << object.path() << " " << platform::kindName(object.kind()) << " " << objectState(object) << '\n';
    });
}

void ScriptRunner::showLog() { log_->showNew(); }

void ScriptRunner::expectLog(std::string_view rest) {
    const std::string_view text = trim(rest);
    // An empty text is found in whatever line comes next, so it would pass without checking
    // anything.
    if (text.empty()) throw Failure{"expect-log takes the text of a log line"};
    // A hit moves the search position past the line found, so expecting the same text twice needs
    // two such lines. A miss leaves the position alone, and a later expect-log can still find the
    // lines this one looked through.
    if (!log_->findNext(text))
        throw Failure{"no log line since the last one expected contains \"" + std::string(text) + "\""};
}

void ScriptRunner::scene(std::string_view rest) {
    int index = 0;
    // A negative number parses as well; which indices exist is for loadScene() to judge.
    if (!parseWhole(rest, index)) throw Failure{"scene takes a scene index"};
    auto errors = session_.loop().loadScene(index);
    if (!errors.empty()) {
        std::string message = "scene " + std::string(rest) + " could not be loaded";
        for (const auto& error : errors) message += "\n  " + error.text();
        throw Failure{message};
    }
}

// Marks a place in the output, for a program that feeds the runner line by line
// and reads up to the mark what the lines before it printed.
void ScriptRunner::echo(std::string_view text) { out_ << text << '\n'; }

// A setting of assets/settings.json changed for this run, as a developer would
// edit the file: "setting developer_mode true" before the game scene loads
// (the first "frames 2") brings in the test area.
void ScriptRunner::setting(std::string_view rest) {
    const auto [name, value] = splitWord(trim(rest));
    if (name.empty()) throw Failure{"setting takes a name and a value"};
    // Blanks around the value go and those inside it stay: "setting a  b c" stores "b c". The
    // value is passed on as text, without a check of its form here.
    platform::settings().set(std::string(name), std::string(trim(value)));
    out_ << name << " = " << trim(value) << '\n';
}

void ScriptRunner::help() {
    // The limits are streamed from the constants that frames(), wait() and the log window use, so
    // they stay right when a constant changes. The "about 11 days" is plain text and has to be
    // changed by hand along with kMaxWaitSeconds.
    out_ << "commands:\n"
            "  call Class.op [arg]      call an operation of the scene's single Class\n"
            "  press PATH | Class.op [arg]   press a button\n"
            "  slide PATH VALUE         move a slider\n"
            "  type PATH TEXT           type into an input field\n"
            "  drop FILE                drop a file on the game, as on its window\n"
            "    (only active objects take input, buttons only when pressable, and while\n"
            "     a modal object is shown only the objects inside the topmost one)\n"
            "  frames N | wait SECONDS  let time pass (frames of 1/60 s; at most "
         << kMaxFrames << "\n"
            "                           frames or " << kMaxWaitSeconds << " seconds, about 11 days, at a time)\n"
            "  away SECONDS             the clock jumps as if the game were closed that long\n"
            "                           (back when negative); nothing runs\n"
            "  spoil KEY                make the save file of KEY unreadable (a damaged disk)\n"
            "  print NAME | set NAME VALUE   Class.value, Class.field or an object path\n"
            "    (a label also takes money=N, number=N, date=SECONDS or localized=[\"key\",args...],\n"
            "     written in the language in force)\n"
            "  print MusicScript.Audioplayer | print Adverts   the music player, the advert service\n"
            "  print Toasts             the notices posted since the last print\n"
            "  print GameServices       signed in or not, what waits to be sent to the server\n"
            "  expect-log TEXT          fail unless a log line after the last one expected\n"
            "                           contains TEXT (among the last "
         << RunnerLog::kWindow << " lines)\n"
            "  echo TEXT                print TEXT (a mark in the output)\n"
            "  print Sounds             the sound effects played since the last print\n"
            "  setting NAME VALUE       a setting for the scenes loaded after it (developer_mode true)\n"
            "  screen | log | scene N | quit\n";
    for (const auto& [name, extra] : extras_) out_ << "  " << extra.helpLine << '\n';
}

}  // namespace headless
