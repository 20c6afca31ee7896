/*
 * Builds a Scene from JSON text in two passes. The first walks the entries recursively, reads
 * included files in place, creates objects and components, and puts component fields and button
 * presses aside. The second runs only when the first found no error and resolves what was put
 * aside against the finished tree, so a path may name an object that comes later. Problems are
 * collected in one shared list instead of ending the load at the first, and a single entry there
 * means that no scene is returned. Caps on depth, includes, objects and errors bound the walk.
 */
#include "platform/scene_loader.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/files.h"
#include "platform/frame_loop.h"
#include "platform/json_text.h"
#include "platform/settings.h"

namespace platform {

using nlohmann::json;

// Joins the parts that are not empty with ": ", as in "shop.json: Canvas/Shop: two objects with
// this path". Without a file the text starts at the path, and without both it is the problem
// alone.
std::string SceneError::text() const {
    std::string out = file;
    if (!objectPath.empty()) out += (out.empty() ? "" : ": ") + objectPath;
    out += (out.empty() ? "" : ": ") + problem;
    return out;
}

namespace {

// Entries of the root file have depth 0, so a chain of 16 included files is still read and the
// 17th is refused.
constexpr int kMaxIncludeDepth = 16;
// Deeper trees are no screen anyone draws; the cap keeps every walk over the
// tree (many of them recursive) far from the end of the stack.
constexpr int kMaxObjectDepth = 64;
// Files that include another several times multiply without a cycle: sixteen levels
// of two includes each read 65,536 files. These caps, far above any real screen, end
// such a load at once; so does an error count that no one would read to the end.
constexpr int kMaxIncludes = 10'000;  // include entries read, each repeat counted
// Counts the objects of the whole scene, those from included files too; objects that "onlyWith"
// keeps out are not counted.
constexpr std::size_t kMaxObjects = 1'000'000;
// The hundredth error makes fail() call stop(), which adds one closing entry, so the list never
// grows past 101.
constexpr std::size_t kMaxErrors = 100;

// One file as includes name it: the same file reached by two spellings is the same.
std::filesystem::path fileIdentity(const std::filesystem::path& path) {
    // The overload with an error code does not throw. weakly_canonical also takes a path whose
    // last parts do not exist, so a missing file still gets an identity and is reported later,
    // when it is read.
    std::error_code error;
    auto canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : canonical;
}

// Where a piece of scene data came from, for messages.
struct Origin {
    std::string file;
    std::string objectPath;
};

// A component whose fields wait for the second pass. The component belongs to its scene object, so
// the pointer here is good only while the scene that load() builds is alive.
struct PendingComponent {
    Component* component;
    const ComponentType* type;
    // A copy, because the JSON document of an included file is destroyed when include() returns,
    // long before the fields are bound.
    json fields;
    Origin origin;
};

// A button whose "onPress" list waits for the second pass, copied for the same reason as a
// component's fields: show, hide and "on" may name objects that are not built yet.
struct PendingButton {
    Button* button;
    json bindings;
    Origin origin;
};

// The state of one load. Nothing resets the include chain, the counters or the pending lists, so
// each Loader serves a single call of load(), as the two functions at the end of the file use it.
class Loader {
public:
    Loader(const std::filesystem::path& baseDir, const ComponentRegistry& registry, FrameLoop* loop)
        : baseDir_(baseDir), registry_(registry), loop_(loop) {}

    // rootFile, when the text came from a file, starts the chain of includes.
    SceneLoadResult load(const std::string& text, const std::string& fileName, const std::filesystem::path& rootFile) {
        auto scene = std::make_unique<Scene>();
        scene->file = fileName;
        // The helpers reach the scene through this plain pointer, while the local variable keeps
        // ownership. On an error the scene is destroyed when load() returns.
        scene_ = scene.get();
        // With the root file on the chain, an include that leads back to it is caught as a cycle
        // on its first return. Text without a file starts with an empty chain.
        if (!rootFile.empty()) includeChain_.push_back({fileIdentity(rootFile), fileName});
        if (auto doc = parse(text, {fileName, ""})) {
            if (!doc->is_object() || !doc->contains("objects") || !(*doc)["objects"].is_array()) {
                fail({fileName, ""}, "a scene file is an object with an \"objects\" array");
            } else {
                // Unknown keys are reported but do not end the walk, so the errors of the objects
                // below appear in the same result.
                for (const auto& [key, unused] : doc->items())
                    if (key != "objects" && key != "name") fail({fileName, ""}, "unknown key \"" + key + "\"");
                for (const auto& entry : (*doc)["objects"]) buildEntry(entry, nullptr, fileName, 0, 0);
            }
        }
        // Paths are resolved only in a complete tree. After a failed first pass, objects would be
        // missing and each path to them would add an error that only follows from the first.
        if (errors_.empty()) {
            for (auto& pending : components_) bindFields(pending);
            // Runs even when binding the fields failed, so that problems in fields and in presses
            // are reported together.
            for (auto& pending : buttons_) bindPresses(pending);
        }
        if (!errors_.empty()) return {nullptr, std::move(errors_)};
        return {std::move(scene), {}};
    }

private:
    std::optional<json> parse(const std::string& text, const Origin& origin) {
        std::string problem;
        auto doc = parseJsonText(text, problem);
        if (!doc) fail(origin, problem);
        return doc;
    }

    // Records a problem and lets the caller go on with the next entry. Once the load is stopped,
    // further problems are dropped, so the reason for the stop stays the last entry of the list.
    void fail(const Origin& origin, std::string problem) {
        if (stopped_) return;
        errors_.push_back({origin.file, origin.objectPath, std::move(problem)});
        if (errors_.size() >= kMaxErrors)
            stop(origin, "more than " + std::to_string(kMaxErrors) + " errors; the rest of the scene is not read");
    }

    // Ends the walk over the scene: nothing more is read or reported.
    void stop(const Origin& origin, std::string why) {
        if (stopped_) return;
        errors_.push_back({origin.file, origin.objectPath, std::move(why)});
        // Set after the entry is stored. From here on buildEntry returns at once, so the loops
        // still open on the call stack run out without building anything.
        stopped_ = true;
    }

    // An entry of an "objects" or "children" list: an object, or an include of
    // another file that holds one object or a list of them. depth counts the
    // includes on the way here, level the objects above the entry.
    void buildEntry(const json& entry, SceneObject* parent, const std::string& file, int depth, int level) {
        // This one check ends the whole walk, because each object and each include is reached
        // through buildEntry.
        if (stopped_) return;
        const std::string where = parent ? parent->path() : "";
        if (!entry.is_object()) {
            fail({file, where}, "a child entry must be a JSON object");
            return;
        }
        if (entry.contains("include")) {
            include(entry, parent, file, depth, level);
            return;
        }
        buildObject(entry, parent, file, depth, level);
    }

    // Reads another file and builds its entries under the same parent, as if they stood in place
    // of the include. That is why level is passed on unchanged while depth grows by one.
    void include(const json& entry, SceneObject* parent, const std::string& file, int depth, int level) {
        const std::string where = parent ? parent->path() : "";
        if (entry.size() != 1 || !entry["include"].is_string()) {
            fail({file, where}, "an include entry holds only \"include\" with a file name");
            return;
        }
        const std::string name = entry["include"].get<std::string>();
        // Names are resolved against the folder of the root scene, not against that of the
        // including file: a file in "parts" must still write "parts/x.json" for its neighbour.
        const std::filesystem::path identity = fileIdentity(baseDir_ / name);
        // Checked before the caps, so files that include each other are reported as a cycle and
        // not as includes that nest too deep.
        if (reportCycle(identity, name, {file, where})) return;
        // Counted before the file is read, so files that cannot be read count too. The 10,000th
        // include passes and the next one stops the load.
        if (++includesRead_ > kMaxIncludes) {
            stop({file, where}, "a scene reads at most " + std::to_string(kMaxIncludes) +
                                    " included files (a file included again counts again)");
            return;
        }
        // Fails only this entry, unlike the cap on the number of includes, which ends the load:
        // the entries beside it are still read.
        if (depth >= kMaxIncludeDepth) {
            fail({file, where}, "includes nest deeper than " + std::to_string(kMaxIncludeDepth) + " files");
            return;
        }
        std::string content;
        if (FileResult read = readRegularFile(baseDir_ / name, content); !read.ok()) {
            fail({file, where}, "cannot read included file \"" + name + "\" (" + read.error + ")");
            return;
        }
        auto doc = parse(content, {name, where});
        if (!doc) return;
        // Pushed only once the file is parsed, and popped after its entries are built. The chain
        // thus holds just the files open at this moment, and two neighbouring entries may include
        // the same file without forming a cycle.
        includeChain_.push_back({identity, name});
        if (doc->is_array()) {
            for (const auto& child : *doc) buildEntry(child, parent, name, depth + 1, level);
        } else {
            buildEntry(*doc, parent, name, depth + 1, level);
        }
        includeChain_.pop_back();
    }

    // True when identity is already on the chain of includes that leads here: the
    // files would include each other without end. Each cycle is reported once,
    // however many entries lead into it.
    bool reportCycle(const std::filesystem::path& identity, const std::string& name, const Origin& origin) {
        // With the chain a, b, c and an include of b, start stands at b: the message reads "b -> c
        // -> b", and a, which merely leads there, is left out.
        auto start = std::find_if(includeChain_.begin(), includeChain_.end(),
                                  [&identity](const IncludedFile& f) { return f.identity == identity; });
        if (start == includeChain_.end()) return false;
        std::string cycle, files;
        for (auto it = start; it != includeChain_.end(); ++it) {
            cycle += it->name + " -> ";
            // The identities, not the names as written, form the key, so the same chain reached
            // through another spelling of a file is not reported again.
            files += it->identity.string() + '\n';
        }
        if (reportedCycles_.insert(files).second) fail(origin, "include cycle: " + cycle + name);
        // The include is skipped also when the cycle was reported before; reading the file again
        // would start the next round.
        return true;
    }

    // Checks an object, creates it, hangs it into the tree and then descends into its children.
    // Each check that fails returns before the object is placed, so nothing inside a refused
    // object is read or reported.
    void buildObject(const json& data, SceneObject* parent, const std::string& file, int depth, int level) {
        const std::string parentPath = parent ? parent->path() + "/" : "";
        // contains() has to come first: on a const JSON object, operator[] requires that the key
        // exists.
        if (!data.contains("name") || !data["name"].is_string() || data["name"].get<std::string>().empty()) {
            // The "?" stands in for the missing name, so that the message at least shows the
            // parent.
            fail({file, parentPath + "?"}, "an object needs a non-empty \"name\"");
            return;
        }
        const std::string name = data["name"].get<std::string>();
        const Origin origin{file, parentPath + name};
        // Scene::find splits paths at "/", so an object with a slash in its name could never be
        // reached by its path.
        if (name.find('/') != std::string::npos) {
            fail(origin, "an object name may not hold \"/\"");
            return;
        }
        // Root objects have level 0, so levels 0 to 63 are built and an object with 64 objects
        // above it is refused.
        if (level >= kMaxObjectDepth) {
            fail(origin, "objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels");
            return;
        }
        // Comes before the duplicate check, so two variants of an object may share a path as long
        // as the settings let only one of them in. An object kept out is not checked any further.
        if (!wantedBySettings(data, origin)) return;
        // The name holds no slash at this point, so find() looks only among the roots.
        if ((parent && parent->child(name)) || (!parent && scene_->find(name))) {
            fail(origin, "two objects with this path");
            return;
        }
        if (++objects_ > kMaxObjects) {
            stop(origin, "a scene holds at most " + std::to_string(kMaxObjects) + " objects");
            return;
        }
        // An object without "kind" is a panel.
        ObjectKind kind = ObjectKind::panel;
        if (data.contains("kind")) {
            auto parsed = data["kind"].is_string() ? kindFromName(data["kind"].get<std::string>()) : std::nullopt;
            if (!parsed) {
                fail(origin, "unknown kind " + data["kind"].dump() + " (panel, button, slider, label, input)");
                return;
            }
            kind = *parsed;
        }
        std::unique_ptr<SceneObject> object = makeObject(name, kind);
        // The properties are read before the object joins the tree; on a bad key it is destroyed
        // here and its children are passed over.
        if (!applyProperties(*object, data, origin)) return;
        // Ownership goes to the parent or, for a root, to the scene. The reference stays in use
        // below, since children take their path from an object already in place.
        SceneObject& placed = parent ? parent->addChild(std::move(object)) : scene_->addRoot(std::move(object));
        // Components are created before the children are visited, so the scene registers them
        // parents first.
        if (data.contains("components")) addComponents(placed, data["components"], origin);
        // The cast holds because applyProperties accepts "onPress" for buttons only, and
        // makeObject creates a Button for that kind. For any other kind the function has returned
        // by now.
        if (data.contains("onPress")) buttons_.push_back({static_cast<Button*>(&placed), data["onPress"], origin});
        if (data.contains("children")) {
            if (!data["children"].is_array()) {
                fail(origin, "\"children\" must be a list");
                return;
            }
            // The children are in the same file, so depth stays as it is and only level grows.
            for (const auto& child : data["children"]) buildEntry(child, &placed, file, depth, level + 1);
        }
    }

    // "onlyWith": "developer_mode" keeps the object, and all inside it, out of
    // the scene unless that setting is "true": tools for developers are not
    // there at all for players.
    bool wantedBySettings(const json& data, const Origin& origin) {
        if (!data.contains("onlyWith")) return true;
        if (!data["onlyWith"].is_string() || data["onlyWith"].get<std::string>().empty()) {
            fail(origin, "\"onlyWith\" must name a setting");
            return false;
        }
        // Only the exact text "true" lets the object in; "1" or "True" keeps it out, without an
        // error.
        return settings().text(data["onlyWith"].get<std::string>()) == "true";
    }

    // The class created must match the kind, because applyProperties casts the object by its kind
    // without a further check.
    static std::unique_ptr<SceneObject> makeObject(const std::string& name, ObjectKind kind) {
        switch (kind) {
            case ObjectKind::button: return std::make_unique<Button>(name);
            case ObjectKind::slider: return std::make_unique<Slider>(name);
            case ObjectKind::label: return std::make_unique<Label>(name);
            case ObjectKind::input: return std::make_unique<InputField>(name);
            case ObjectKind::panel: break;
        }
        return std::make_unique<SceneObject>(name, ObjectKind::panel);
    }

    // Reads the keys every object may have and those of its kind; false on a bad key.
    bool applyProperties(SceneObject& object, const json& data, const Origin& origin) {
        // The helpers called below report through fail() and most return nothing, so a grown error
        // list is how this function learns that a key was bad.
        const std::size_t errorsBefore = errors_.size();
        const ObjectKind kind = object.kind();
        for (const auto& [key, value] : data.items()) {
            // These keys are read by buildObject and wantedBySettings; without this line they
            // would end as unknown keys.
            if (key == "name" || key == "kind" || key == "children" || key == "components" || key == "onlyWith") continue;
            if (key == "shown") {
                if (expect(value.is_boolean(), origin, key, "true or false")) object.setShown(value.get<bool>());
            } else if (key == "caption") {
                if (expect(value.is_string(), origin, key, "a text key")) object.captionKey = value.get<std::string>();
            } else if (key == "picture") {
                if (expect(value.is_string(), origin, key, "a picture name")) object.picture = value.get<std::string>();
            } else if (key == "style") {
                if (expect(value.is_string(), origin, key, "a style name")) object.style = value.get<std::string>();
            } else if (key == "modal") {
                if (expect(value.is_boolean(), origin, key, "true or false")) object.modal = value.get<bool>();
            } else if (key == "layout") {
                // The size is tested before the elements, and all four must be numbers before any
                // is converted, so a bad layout leaves the object's layout untouched.
                if (expect(value.is_array() && value.size() == 4 &&
                               std::all_of(value.begin(), value.end(), [](const json& v) { return v.is_number(); }),
                           origin, key, "[x, y, width, height]"))
                    object.layout = {value[0].get<float>(), value[1].get<float>(), value[2].get<float>(), value[3].get<float>()};
            } else if (key == "args") {
                readCaptionArgs(object, value, origin);
            } else if (key == "price") {
                readPrice(object, value, origin);
            } else if (key == "mark") {
                readMark(object, value, origin);
            } else if (kind == ObjectKind::button && key == "pressable") {
                if (expect(value.is_boolean(), origin, key, "true or false")) static_cast<Button&>(object).setPressable(value.get<bool>());
            } else if (kind == ObjectKind::button && key == "onPress") {
                // Only the outer form is checked here. The bindings themselves name objects and
                // components, and are read by makeBinding in the second pass.
                expect(value.is_array(), origin, key, "a list of bindings");
            } else if (kind == ObjectKind::slider && (key == "value" || key == "min" || key == "max")) {
                if (!expect(value.is_number(), origin, key, "a number")) continue;
                auto& slider = static_cast<Slider&>(object);
                const float number = value.get<float>();
                if (key == "min") slider.setMinimum(number);
                else if (key == "max") slider.setMaximum(number);
                else slider.setValue(number);
            } else if (kind == ObjectKind::label && key == "text") {
                if (expect(value.is_string(), origin, key, "a text")) static_cast<Label&>(object).setText(value.get<std::string>());
            } else if (kind == ObjectKind::input && key == "text") {
                if (expect(value.is_string(), origin, key, "a text")) static_cast<InputField&>(object).type(value.get<std::string>());
            } else if (kind == ObjectKind::input && key == "limit") {
                // The upper bound also keeps the number within the int that is read below.
                if (expect(value.is_number_integer() && value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= 1'000'000,
                           origin, key, "a whole number of characters"))
                    static_cast<InputField&>(object).setCharacterLimit(value.get<int>());
            } else {
                // Also catches keys that belong to another kind, such as "pressable" on a label.
                fail(origin, "unknown key \"" + key + "\" for a " + std::string(kindName(kind)));
            }
        }
        // The slider's value may come before its range in the file.
        if (kind == ObjectKind::slider && data.contains("value") && data["value"].is_number())
            static_cast<Slider&>(object).setValue(data["value"].get<float>());
        return errors_.size() == errorsBefore;
    }

    // "args": [420000, 2.5, "text", {"key": "map.park"}]: numbers stay numbers
    // until a language writes them.
    void readCaptionArgs(SceneObject& object, const json& value, const Origin& origin) {
        if (!expect(value.is_array(), origin, "args", "a list of numbers, texts and {\"key\": KEY}")) return;
        for (const auto& arg : value) {
            // Whole numbers are tested first, because is_number() is true for them as well: 420000
            // would otherwise be stored as a floating-point number.
            if (arg.is_number_integer()) object.captionArgs.emplace_back(arg.get<std::int64_t>());
            else if (arg.is_number()) object.captionArgs.emplace_back(arg.get<double>());
            else if (arg.is_string()) object.captionArgs.emplace_back(arg.get<std::string>());
            else if (arg.is_object() && arg.size() == 1 && arg.contains("key") && arg["key"].is_string())
                object.captionArgs.push_back(TextArg::key(arg["key"].get<std::string>()));
            else fail(origin, "\"args\": " + arg.dump() + " is neither a number, a text nor {\"key\": KEY}");
        }
    }

    // The process-wide value "Class.value" of a registered component.
    const ValueInfo* processValue(const json& name, const Origin& origin, const std::string& key) {
        if (!name.is_string()) {
            fail(origin, "\"" + key + "\".from must name a value as \"Class.value\"");
            return nullptr;
        }
        const std::string text = name.get<std::string>();
        // Splits at the first dot: "Stats.Geld" gives the class "Stats" and the value "Geld". A
        // missing dot, an unknown class and an unknown value all end in the same error and a null
        // result.
        const auto dot = text.find('.');
        const ComponentType* type = dot == std::string::npos ? nullptr : registry_.find(text.substr(0, dot));
        const ValueInfo* info = type ? type->value(text.substr(dot + 1)) : nullptr;
        if (!info) fail(origin, "\"" + key + "\".from: no process-wide value \"" + text + "\"");
        return info;
    }

    // "price": {"amount": 420000, "from": "Stats.Geld"}
    void readPrice(SceneObject& object, const json& value, const Origin& origin) {
        if (!expect(value.is_object() && value.size() == 2 && value.contains("amount") && value.contains("from") &&
                        value["amount"].is_number_integer() && value["amount"].get<std::int64_t>() >= 0,
                    origin, "price", "{\"amount\": WHOLE NUMBER, \"from\": \"Class.value\"}"))
            return;
        const ValueInfo* info = processValue(value["from"], origin, "price");
        if (!info) return;
        // The value is held as a pointer whose type tells its width, and a price accepts only the
        // 64-bit one.
        auto* const* balance = std::get_if<std::int64_t*>(&info->ref);
        if (!balance) {
            fail(origin, "\"price\".from: " + value["from"].get<std::string>() + " is not a 64-bit amount");
            return;
        }
        // Passes on the pointer to the balance, not the amount found there while loading.
        object.price = Price{value["amount"].get<std::int64_t>(), *balance, value["from"].get<std::string>()};
    }

    // "mark": {"when": "savesystem.interger", "is": 1}
    void readMark(SceneObject& object, const json& value, const Origin& origin) {
        if (!expect(value.is_object() && value.size() == 2 && value.contains("when") && value.contains("is") &&
                        (value["is"].is_number_integer() || value["is"].is_boolean()),
                    origin, "mark", "{\"when\": \"Class.value\", \"is\": WHOLE NUMBER or true/false}"))
            return;
        const ValueInfo* info = processValue(value["when"], origin, "mark");
        if (!info) return;
        Mark mark;
        mark.from = value["when"].get<std::string>();
        // true becomes 1 and false becomes 0, so flags and numbers share one field to compare
        // with.
        mark.equals = value["is"].is_boolean() ? (value["is"].get<bool>() ? 1 : 0) : value["is"].get<std::int64_t>();
        // Tries the flag, the 32-bit and the 64-bit number in turn; a value of any other type
        // falls through to the error.
        if (auto* const* flag = std::get_if<bool*>(&info->ref)) mark.value = static_cast<const bool*>(*flag);
        else if (auto* const* small = std::get_if<std::int32_t*>(&info->ref)) mark.value = static_cast<const std::int32_t*>(*small);
        else if (auto* const* large = std::get_if<std::int64_t*>(&info->ref)) mark.value = static_cast<const std::int64_t*>(*large);
        else {
            fail(origin, "\"mark\".when: " + mark.from + " is not a whole number or a flag");
            return;
        }
        object.mark = std::move(mark);
    }

    // Hands the condition back after reporting, so a caller can test a value and store it in one
    // if statement.
    bool expect(bool ok, const Origin& origin, const std::string& key, const std::string& what) {
        if (!ok) fail(origin, "\"" + key + "\" must be " + what);
        return ok;
    }

    // Creates the components of one object. A faulty entry is skipped and the loop goes on, so one
    // load reports the problems of all entries in the list.
    void addComponents(SceneObject& object, const json& list, const Origin& origin) {
        if (!list.is_array()) {
            fail(origin, "\"components\" must be a list");
            return;
        }
        for (const auto& entry : list) {
            if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
                fail(origin, "a component entry needs a \"type\"");
                continue;
            }
            const std::string typeName = entry["type"].get<std::string>();
            const ComponentType* type = registry_.find(typeName);
            if (!type) {
                fail(origin, "unknown component type \"" + typeName + "\"");
                continue;
            }
            for (const auto& [key, unused] : entry.items())
                if (key != "type" && key != "fields") fail(origin, typeName + ": unknown key \"" + key + "\"");
            // Without "fields" an empty object is used, and the second pass finds nothing to bind.
            json fields = entry.contains("fields") ? entry["fields"] : json::object();
            if (!fields.is_object()) {
                fail(origin, typeName + ": \"fields\" must be an object");
                continue;
            }
            // The object takes ownership of the new component. The scene's list and the pending
            // entry below refer to that same instance.
            Component& component = object.addComponent(type->create());
            component.attach(object, *type, loop_);
            scene_->registerComponent(component);
            // The fields wait here, since the objects they name may stand further down in the
            // file.
            components_.push_back({&component, type, std::move(fields), origin});
        }
    }

    // Goes through the fields the scene gives, not those the type declares: a field the scene
    // leaves out is neither set nor reported.
    void bindFields(PendingComponent& pending) {
        for (const auto& [name, value] : pending.fields.items()) {
            const FieldInfo* field = pending.type->field(name);
            // Puts "Type.field: " in front of each problem, as the origin names only the object
            // and that may hold several components.
            const std::string prefix = pending.type->name + "." + name + ": ";
            if (!field) {
                fail(pending.origin, pending.type->name + " has no field \"" + name + "\"");
                continue;
            }
            switch (field->kind) {
                case FieldKind::plain: {
                    if (auto problem = assignPlain(field->plain(*pending.component), value))
                        fail(pending.origin, prefix + *problem);
                    break;
                }
                case FieldKind::object: bindObjectField(pending, *field, value, prefix); break;
                case FieldKind::component: bindComponentField(pending, *field, value, prefix); break;
            }
        }
    }

    void bindObjectField(PendingComponent& pending, const FieldInfo& field, const json& value, const std::string& prefix) {
        // null is a valid way to leave a field unset: the component keeps what it had.
        if (value.is_null()) return;
        if (!value.is_string()) {
            fail(pending.origin, prefix + "expects an object path");
            return;
        }
        SceneObject* target = scene_->find(value.get<std::string>());
        if (!target) {
            fail(pending.origin, prefix + "no object at \"" + value.get<std::string>() + "\"");
            return;
        }
        // A false result means that the object exists but is of the wrong kind, so the message
        // names both kinds.
        if (!field.setObject(*pending.component, target))
            fail(pending.origin, prefix + "\"" + value.get<std::string>() + "\" is a " + std::string(kindName(target->kind())) +
                                     ", not a " + std::string(kindName(field.objectKind)));
    }

    void bindComponentField(PendingComponent& pending, const FieldInfo& field, const json& value, const std::string& prefix) {
        if (value.is_null()) return;
        // Looked up only to name the class in messages. When the registry does not know it, a
        // general wording takes its place and the binding still goes ahead.
        const ComponentType* wanted = registry_.find(field.componentClass);
        const std::string wantedName = wanted ? wanted->name : "component of the field's class";
        if (!value.is_string()) {
            fail(pending.origin, prefix + "expects the path of an object holding a " + wantedName);
            return;
        }
        SceneObject* target = scene_->find(value.get<std::string>());
        if (!target) {
            fail(pending.origin, prefix + "no object at \"" + value.get<std::string>() + "\"");
            return;
        }
        // Each component of the target is offered to the field until one is accepted. If several
        // would fit, the first in the object's list is taken.
        for (const auto& candidate : target->components())
            if (field.setComponent(*pending.component, candidate.get())) return;
        fail(pending.origin, prefix + "\"" + value.get<std::string>() + "\" holds no " + wantedName);
    }

    // Why value does not fit ref, or nothing when it was stored.
    static std::optional<std::string> assignPlain(const ValueRef& ref, const json& value) {
        // One overload for each type a field can point to; std::visit picks it by the pointer held
        // in ref. The target is written only after its check passed, so a refused value leaves it
        // unchanged.
        struct Assign {
            const json& value;
            std::optional<std::string> operator()(bool* out) const {
                if (!value.is_boolean()) return "expects true or false";
                *out = value.get<bool>();
                return std::nullopt;
            }
            std::optional<std::string> operator()(std::int32_t* out) const {
                // The second test for unsigned numbers is needed because 18446744073709551615
                // turns into -1 when read as a signed 64-bit number and would pass the range
                // check.
                if (!value.is_number_integer() || value.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
                    value.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max() ||
                    (value.is_number_unsigned() && value.get<std::uint64_t>() > std::numeric_limits<std::int32_t>::max()))
                    return "expects a 32-bit whole number";
                *out = value.get<std::int32_t>();
                return std::nullopt;
            }
            std::optional<std::string> operator()(std::int64_t* out) const {
                // A number above 9223372036854775807 is kept as unsigned by the JSON library and
                // would become negative when converted, so it is refused first.
                if (!value.is_number_integer() ||
                    (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))
                    return "expects a 64-bit whole number";
                *out = value.get<std::int64_t>();
                return std::nullopt;
            }
            std::optional<std::string> operator()(float* out) const {
                // Whole numbers count as well, so 2 can be written for 2.0.
                if (!value.is_number()) return "expects a number";
                *out = value.get<float>();
                return std::nullopt;
            }
            std::optional<std::string> operator()(double* out) const {
                if (!value.is_number()) return "expects a number";
                *out = value.get<double>();
                return std::nullopt;
            }
            std::optional<std::string> operator()(Text* out) const {
                // For a text, null is a value of its own: it clears the field, while "" stores an
                // empty text.
                if (value.is_null()) {
                    out->reset();
                    return std::nullopt;
                }
                if (!value.is_string()) return "expects a text or null";
                *out = value.get<std::string>();
                return std::nullopt;
            }
        };
        return std::visit(Assign{value}, ref);
    }

    void bindPresses(PendingButton& pending) {
        if (!pending.bindings.is_array()) return;  // reported with the object's keys
        // Bindings are added in the order of the list; one that cannot be read is reported and
        // left out, and the rest are still checked.
        for (const auto& entry : pending.bindings) {
            if (auto binding = makeBinding(pending, entry)) pending.button->addBinding(*binding);
        }
    }

    // Reads {"show": path}, {"hide": path} or {"call": "Class.operation"} with an optional "arg"
    // and "on". Each path that returns nothing has reported its reason first.
    std::optional<Binding> makeBinding(PendingButton& pending, const json& entry) {
        if (!entry.is_object()) {
            fail(pending.origin, "a binding must be an object such as {\"call\": \"Class.operation\"}");
            return std::nullopt;
        }
        for (const char* action : {"show", "hide"}) {
            if (!entry.contains(action)) continue;
            // The size test refuses mixtures: {"show": "Canvas/A", "call": "B.c"} has two keys and
            // is an error, not two actions.
            if (entry.size() != 1 || !entry[action].is_string()) {
                fail(pending.origin, std::string("a \"") + action + "\" binding holds one object path");
                return std::nullopt;
            }
            SceneObject* target = scene_->find(entry[action].get<std::string>());
            if (!target) {
                fail(pending.origin, std::string(action) + ": no object at \"" + entry[action].get<std::string>() + "\"");
                return std::nullopt;
            }
            Binding binding;
            // action is a plain char pointer, so == on it would compare addresses; the string_view
            // makes it compare the text.
            binding.action = std::string_view(action) == "show" ? Binding::Action::show : Binding::Action::hide;
            binding.target = target;
            return binding;
        }
        if (!entry.contains("call") || !entry["call"].is_string()) {
            fail(pending.origin, "a binding needs \"call\", \"show\" or \"hide\"");
            return std::nullopt;
        }
        // Runs after the test for "call", so an entry with no known action gets the message that
        // lists the actions.
        for (const auto& [key, unused] : entry.items())
            if (key != "call" && key != "arg" && key != "on") {
                fail(pending.origin, "unknown key \"" + key + "\" in a binding");
                return std::nullopt;
            }
        return makeCall(pending, entry);
    }

    std::optional<Binding> makeCall(PendingButton& pending, const json& entry) {
        const std::string call = entry["call"].get<std::string>();
        // Splits at the first dot, so everything after it is looked up as the name of the
        // operation.
        const auto dot = call.find('.');
        if (dot == std::string::npos) {
            fail(pending.origin, "\"" + call + "\": a call names Class.operation");
            return std::nullopt;
        }
        const ComponentType* type = registry_.find(call.substr(0, dot));
        if (!type) {
            fail(pending.origin, "\"" + call + "\": unknown component type");
            return std::nullopt;
        }
        auto index = type->operationIndex(call.substr(dot + 1));
        if (!index) {
            fail(pending.origin, "\"" + call + "\": " + type->name + " has no such operation");
            return std::nullopt;
        }
        Binding binding;
        // The operation is kept as its position in the type's list, the same index that finds its
        // argument kind below.
        binding.operation = *index;
        // The argument is checked before the target, so a call with both wrong reports only its
        // argument.
        if (!readArgument(pending, entry, type->operations[*index], call, binding)) return std::nullopt;
        binding.component = callTarget(pending, entry, *type, call);
        if (!binding.component) return std::nullopt;
        return binding;
    }

    // Checks "arg" against what the operation takes and stores it in the binding. An argument that
    // is missing, superfluous or of the wrong type is an error; none is ignored or converted.
    bool readArgument(PendingButton& pending, const json& entry, const OperationInfo& op, const std::string& call, Binding& binding) {
        const bool has = entry.contains("arg");
        switch (op.argument) {
            case ArgumentKind::none:
                if (has) fail(pending.origin, "\"" + call + "\" takes no argument");
                return !has;
            case ArgumentKind::text:
                if (!has || !entry["arg"].is_string()) {
                    fail(pending.origin, "\"" + call + "\" takes a text \"arg\"");
                    return false;
                }
                binding.textArgument = entry["arg"].get<std::string>();
                return true;
            case ArgumentKind::integer: {
                std::int32_t value = 0;
                // assignPlain returns a problem or nothing, so a result that holds something means
                // failure. It brings the range check along: 3000000000 is refused, being above
                // 2147483647. Testing has first keeps a missing key from being read.
                if (!has || assignPlain(ValueRef(&value), entry["arg"])) {
                    fail(pending.origin, "\"" + call + "\" takes a 32-bit whole number \"arg\"");
                    return false;
                }
                binding.intArgument = value;
                return true;
            }
        }
        return false;
    }

    // The component a call goes to: the one on the object named by "on", else
    // the one on the button itself, else the scene's single instance.
    Component* callTarget(PendingButton& pending, const json& entry, const ComponentType& type, const std::string& call) {
        // Types are compared by address: attach() was given the registry's own entry, and type
        // comes from the same registry.
        auto onObject = [&type](const SceneObject& object) -> Component* {
            for (const auto& c : object.components())
                if (&c->type() == &type) return c.get();
            return nullptr;
        };
        // An explicit "on" is final. If that object lacks the component, the call fails and does
        // not fall back to the button or the scene.
        if (entry.contains("on")) {
            SceneObject* target = entry["on"].is_string() ? scene_->find(entry["on"].get<std::string>()) : nullptr;
            Component* component = target ? onObject(*target) : nullptr;
            if (!component) fail(pending.origin, "\"" + call + "\": no " + type.name + " at " + entry["on"].dump());
            return component;
        }
        if (Component* own = onObject(*pending.button)) return own;
        auto all = scene_->instancesOf(type);
        // With exactly one instance there is no doubt which is meant. None or several is an error
        // that states the number, so a second instance added to a scene can break calls written
        // without "on".
        if (all.size() == 1) return all.front();
        fail(pending.origin, "\"" + call + "\": the scene holds " + std::to_string(all.size()) + " " + type.name +
                                 " components; name one with \"on\"");
        return nullptr;
    }

    struct IncludedFile {
        // What cycles are detected by; the name beside it may be spelled differently for the same
        // file.
        std::filesystem::path identity;
        std::string name;  // as the include wrote it, for messages
    };

    // The folder that include names start from, at every depth.
    std::filesystem::path baseDir_;
    std::vector<IncludedFile> includeChain_;  // the root file, then each include on the way to the entry
    std::set<std::string> reportedCycles_;  // each as the files on its chain
    int includesRead_ = 0;
    std::size_t objects_ = 0;
    bool stopped_ = false;  // a cap was reached
    // Held by reference, and the pending components point to its types, so the registry must
    // outlive the load.
    const ComponentRegistry& registry_;
    FrameLoop* loop_;
    // Not owning; set at the start of load() and used by both passes.
    Scene* scene_ = nullptr;
    // Decides the outcome: load() returns the scene only if this is empty after both passes.
    std::vector<SceneError> errors_;
    std::vector<PendingComponent> components_;
    std::vector<PendingButton> buttons_;
};

}  // namespace

SceneLoadResult loadSceneText(const std::string& text, const std::string& fileName, const std::filesystem::path& baseDir,
                              const ComponentRegistry& registry, FrameLoop* loop) {
    // The empty path means that the text has no file of its own. Cycles are then found only among
    // the included files, and fileName serves for messages alone.
    return Loader(baseDir, registry, loop).load(text, fileName, {});
}

SceneLoadResult loadSceneFile(const std::filesystem::path& file, const ComponentRegistry& registry, FrameLoop* loop) {
    std::string content;
    if (FileResult read = readRegularFile(file, content); !read.ok())
        return {nullptr, {{file.filename().string(), "", "cannot read the scene file (" + read.error + ")"}}};
    // Includes are looked up beside the scene file. Messages carry only its file name, while the
    // full path goes along to start the include chain.
    return Loader(file.parent_path(), registry, loop).load(content, file.filename().string(), file);
}

}  // namespace platform
