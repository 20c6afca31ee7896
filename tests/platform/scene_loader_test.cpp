/*
 * Checks the scene loader from both sides: good JSON scenes are inspected through the objects,
 * components and buttons they produce, bad ones through the errors that come back in place of a
 * scene. Most tests pass a text through load(), which adds the probe registry and the folder for
 * includes, and read the messages joined by allErrors(). Tests of includes write their files to a
 * temporary folder before loading. The later tests hold the loader to its limits on nesting,
 * errors, included files and file size. Probe's counters are static, so a value set by one test
 * stays for the next in the same process.
 */
#include "platform/scene_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "probe_components.h"

namespace {

// "scene.json" is only the name that messages start with; the scene itself comes from the text.
// Includes are looked up in dir.
platform::SceneLoadResult load(const std::string& text, const std::filesystem::path& dir = std::filesystem::temp_directory_path()) {
    return platform::loadSceneText(text, "scene.json", dir, probe::registry());
}

// Each message ends with a line break, so the tests that compare the whole text expect a closing
// "\n". Without errors the result is empty.
std::string allErrors(const platform::SceneLoadResult& result) {
    std::string out;
    for (const auto& error : result.errors) out += error.text() + "\n";
    return out;
}

TEST(SceneLoader, BindsFieldsReferencesAndButtons) {
    // The button names Root/Tafel and a Probe that both come after it in the text, so references
    // can be bound only once the whole tree is read.
    auto result = load(R"({"objects": [{"name": "Root", "children": [
        {"name": "Knopf", "kind": "button", "pressable": false,
         "onPress": [{"call": "Probe.ping"}, {"call": "Probe.say", "arg": "hallo welt"}, {"call": "Probe.add", "arg": 7},
                     {"hide": "Root/Tafel"}]},
        {"name": "Tafel", "kind": "label", "text": "x"},
        {"name": "Halter", "components": [{"type": "Probe", "fields": {
            "amount": -5, "big": 9007199254740993, "fraction": 0.5, "precise": 0.1, "flag": true, "note": "Ä",
            "panel": "Root/Tafel", "button": "Root/Knopf", "label": "Root/Tafel", "other": "Root/Halter"}}]}
    ]}]})");
    ASSERT_TRUE(result.scene) << allErrors(result);
    auto& scene = *result.scene;
    auto* p = dynamic_cast<probe::Probe*>(scene.components().at(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->amount, -5);
    // This is 2^53 + 1, which a double cannot hold: read through one, it would become
    // 9007199254740992.
    EXPECT_EQ(p->big, 9007199254740993);
    // 0.5 is exact in binary, so comparing floats for equality is sound here.
    EXPECT_EQ(p->fraction, 0.5f);
    EXPECT_EQ(p->note, "Ä");
    EXPECT_TRUE(p->flag);
    // Root/Tafel is a label and fills the panel field as well as the label field: a label passes
    // where a panel is asked for.
    EXPECT_EQ(p->panel, scene.find("Root/Tafel"));
    EXPECT_EQ(p->button, scene.find("Root/Knopf"));
    // The path names the object that holds this very component, so the reference leads back to
    // itself.
    EXPECT_EQ(p->other, p);

    auto& button = static_cast<platform::Button&>(*scene.find("Root/Knopf"));
    EXPECT_FALSE(button.pressable());
    // The actions run although pressable() is false; the flag alone does not hold press() back.
    button.press();
    // The calls come in the order of the onPress list. Probe.add leaves no entry here and shows in
    // the amount instead: -5 + 7 = 2.
    EXPECT_EQ(p->calls, (std::vector<std::string>{"ping", "say hallo welt"}));
    EXPECT_EQ(p->amount, 2);
    EXPECT_FALSE(scene.find("Root/Tafel")->shown());
}

// {"name": "L0", "children": [{"name": "L1", ... }]}, levels deep.
std::string deepChildren(int levels) {
    std::string text;
    // Two levels give L0 holding L1, whose own list of children is empty. Each level costs two
    // levels of JSON nesting, the object and its list, which the depth tests count on.
    for (int i = 0; i < levels; ++i) text += R"({"name": "L)" + std::to_string(i) + R"(", "children": [)";
    for (int i = 0; i < levels; ++i) text += "]}";
    return text;
}

// A fresh folder for files that includes name; removed at the end of the test.
struct IncludeFolder {
    // The process id and the test's name keep runs side by side out of each other's files.
    // current_test_info() is null outside a running test, so create this only inside one.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("pfand-include-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    IncludeFolder() { std::filesystem::create_directories(dir); }
    // Runs also when a failed ASSERT leaves the test early, so no folder stays behind.
    ~IncludeFolder() { std::filesystem::remove_all(dir); }
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before a load reads it.
    void write(const std::string& name, const std::string& text) const { std::ofstream(dir / name) << text; }
};

TEST(SceneLoader, ReadsStyleAndModalOnAnyObject) {
    auto result = load(R"({"objects": [{"name": "Root", "style": "paper", "children": [
        {"name": "Dialog", "modal": true, "children": [{"name": "Ok", "kind": "button", "style": "primary", "modal": false}]},
        {"name": "Plain", "kind": "label"}
    ]}]})");
    ASSERT_TRUE(result.scene) << allErrors(result);
    const auto& scene = *result.scene;
    EXPECT_EQ(scene.find("Root")->style, "paper");
    EXPECT_TRUE(scene.find("Root/Dialog")->modal);
    EXPECT_EQ(scene.find("Root/Dialog/Ok")->style, "primary");
    // Neither setting passes down the tree: Ok is not modal inside a modal Dialog, and Plain has
    // no style under a "paper" Root.
    EXPECT_FALSE(scene.find("Root/Dialog/Ok")->modal);
    EXPECT_EQ(scene.find("Root/Plain")->style, "");
    EXPECT_FALSE(scene.find("Root/Plain")->modal);
}

// Prices and marks bind to the process-wide values they name, once; the look
// reads them from there in every frame.
TEST(SceneLoader, ReadsCaptionArgumentsPricesAndMarks) {
    auto result = load(R"({"objects": [{"name": "Row", "kind": "button", "price": {"amount": 500, "from": "Probe.purse"},
        "mark": {"when": "Probe.paidCount", "is": 2}, "children": [
        {"name": "Preis", "kind": "label", "caption": "price", "args": [500, 2.5, "t", {"key": "map.park"}]}]}]})");
    ASSERT_TRUE(result.scene) << allErrors(result);
    const platform::SceneObject& row = *result.scene->find("Row");
    ASSERT_TRUE(row.price);
    EXPECT_EQ(row.price->from, "Probe.purse");
    // Set after the load on purpose: the price must read the purse at each call rather than keep a
    // copy. With 120 of 500 there, 380 are missing.
    probe::Probe::purse = 120;
    EXPECT_EQ(row.price->missing(), 380);
    probe::Probe::purse = 500;
    EXPECT_EQ(row.price->missing(), 0);
    ASSERT_TRUE(row.mark);
    // Holds only if no earlier test in the process has left the static paidCount at 2.
    EXPECT_FALSE(row.mark->on());
    probe::Probe::paidCount = 2;
    EXPECT_TRUE(row.mark->on());
    const auto& args = result.scene->find("Row/Preis")->captionArgs;
    // The types count as well as the values: 500 stays a whole number, 2.5 is a double, and
    // {"key": ...} becomes a text key, distinct from the plain text "t".
    EXPECT_EQ(args, (platform::TextArgs{std::int64_t{500}, 2.5, "t", platform::TextArg::key("map.park")}));
    // The price belongs to the row alone; its label does not take it over.
    EXPECT_FALSE(result.scene->find("Row/Preis")->price);
}

TEST(SceneLoader, RejectsBadDataWithFileObjectAndProblem) {
    struct Case {
        const char* what;
        std::string scene;
        std::string expected;  // part of the message
    };
    // Opens object H and its Probe up to the value of "fields". Each case appends that value and
    // then "}]}" to close the component, the list and the object.
    const std::string probeAt = R"({"name": "H", "components": [{"type": "Probe", "fields": )";
    // Some cases sit just past a limit: 2147483648 is one more than a 32-bit number holds, and
    // 1e309 is above the largest double, about 1.8e308. Probe.paidCount exists but is an int, so
    // it cannot serve as a balance as the 64-bit purse does. An object left out by "onlyWith"
    // counts as absent, so a button that shows it gets the same error as for a path never written.
    const std::vector<Case> cases = {
        {"not JSON", "{", "scene.json: not valid JSON"},
        {"no objects", R"({"things": []})", "\"objects\" array"},
        {"unnamed object", R"({"objects": [{"kind": "panel"}]})", "scene.json: ?: an object needs a non-empty \"name\""},
        {"duplicate path", R"({"objects": [{"name": "A"}, {"name": "A"}]})", "scene.json: A: two objects with this path"},
        {"unknown kind", R"({"objects": [{"name": "A", "kind": "knob"}]})", "A: unknown kind \"knob\""},
        {"unknown key", R"({"objects": [{"name": "A", "colour": 3}]})", "A: unknown key \"colour\" for a panel"},
        {"key of another kind", R"({"objects": [{"name": "A", "kind": "label", "pressable": true}]})", "unknown key \"pressable\" for a label"},
        {"bad layout", R"({"objects": [{"name": "A", "layout": [1, 2]}]})", "\"layout\" must be [x, y, width, height]"},
        {"unknown component", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})", "A: unknown component type \"Nope\""},
        {"unknown field", "{\"objects\": [" + probeAt + R"({"nope": 1}}]}]})", "H: Probe has no field \"nope\""},
        {"wrong plain type", "{\"objects\": [" + probeAt + R"({"amount": "5"}}]}]})", "Probe.amount: expects a 32-bit whole number"},
        {"int32 out of range", "{\"objects\": [" + probeAt + R"({"amount": 2147483648}}]}]})", "expects a 32-bit whole number"},
        {"missing object", "{\"objects\": [" + probeAt + R"({"panel": "H/Nope"}}]}]})", "Probe.panel: no object at \"H/Nope\""},
        {"wrong object kind", "{\"objects\": [" + probeAt + R"({"button": "H"}}]}]})", "Probe.button: \"H\" is a panel, not a button"},
        {"no component there", "{\"objects\": [" + probeAt + R"({"other": "B"}}]}, {"name": "B"}]})", "Probe.other: \"B\" holds no Probe"},
        {"unknown operation", R"({"objects": [{"name": "K", "kind": "button", "onPress": [{"call": "Probe.nope"}]}, )" + probeAt + "{}}]}]}",
         "K: \"Probe.nope\": Probe has no such operation"},
        {"missing text argument", R"({"objects": [{"name": "K", "kind": "button", "onPress": [{"call": "Probe.say"}]}, )" + probeAt + "{}}]}]}",
         "\"Probe.say\" takes a text \"arg\""},
        {"argument for none", R"({"objects": [{"name": "K", "kind": "button", "onPress": [{"call": "Probe.ping", "arg": 1}]}, )" + probeAt + "{}}]}]}",
         "\"Probe.ping\" takes no argument"},
        {"no instance", R"({"objects": [{"name": "K", "kind": "button", "onPress": [{"call": "Probe.ping"}]}]})",
         "the scene holds 0 Probe components"},
        {"show nowhere", R"({"objects": [{"name": "K", "kind": "button", "onPress": [{"show": "X"}]}]})", "K: show: no object at \"X\""},
        {"onPress on a panel", R"({"objects": [{"name": "K", "onPress": []}]})", "unknown key \"onPress\" for a panel"},
        {"style not a text", R"({"objects": [{"name": "A", "style": 3}]})", "A: \"style\" must be a style name"},
        {"modal not a flag", R"({"objects": [{"name": "A", "modal": "yes"}]})", "A: \"modal\" must be true or false"},
        {"onlyWith not a setting", R"({"objects": [{"name": "A", "onlyWith": true}]})", "A: \"onlyWith\" must name a setting"},
        {"reference into an object left out", R"({"objects": [{"name": "T", "onlyWith": "nope_mode"}, {"name": "K", "kind": "button", "onPress": [{"show": "T"}]}]})",
         "K: show: no object at \"T\""},
        {"number beyond the double range", R"({"objects": [{"name": "A", "layout": [1e309, 0, 0, 0]}]})",
         "scene.json: not valid JSON: [json.exception.out_of_range.406] number overflow parsing '1e309'"},
        {"field value nested 100k deep", "{\"objects\": [" + probeAt + "{\"note\": " + std::string(100'000, '[') +
                                              std::string(100'000, ']') + "}}]}]}",
         "scene.json: not valid JSON: lists and objects nest deeper than 128 levels"},
        {"children nested 10k deep", "{\"objects\": [" + deepChildren(10'000) + "]}", "nest deeper than 128 levels"},
        {"args not a list", R"({"objects": [{"name": "A", "args": 5}]})", "A: \"args\" must be a list"},
        {"args with a list", R"({"objects": [{"name": "A", "args": [[1]]}]})", "A: \"args\": [1] is neither a number"},
        {"price without a balance", R"({"objects": [{"name": "A", "price": {"amount": 5}}]})", "A: \"price\" must be {\"amount\""},
        {"negative price", R"({"objects": [{"name": "A", "price": {"amount": -5, "from": "Probe.purse"}}]})", "\"price\" must be"},
        {"price from nowhere", R"({"objects": [{"name": "A", "price": {"amount": 5, "from": "Probe.wallet"}}]})",
         "A: \"price\".from: no process-wide value \"Probe.wallet\""},
        {"price from a count", R"({"objects": [{"name": "A", "price": {"amount": 5, "from": "Probe.paidCount"}}]})",
         "Probe.paidCount is not a 64-bit amount"},
        {"mark without a number", R"({"objects": [{"name": "A", "mark": {"when": "Probe.paidCount", "is": "one"}}]})",
         "A: \"mark\" must be"},
        {"missing include", R"({"objects": [{"name": "A", "children": [{"include": "nope/none.json"}]}]})",
         "A: cannot read included file \"nope/none.json\""},
    };
    // EXPECT rather than ASSERT, so one failing case does not hide those after it; c.what tells
    // which one it was.
    for (const auto& c : cases) {
        auto result = load(c.scene);
        EXPECT_FALSE(result.scene) << c.what;
        // Looks for a part of the joined messages, so a case may report further errors without
        // failing.
        EXPECT_NE(allErrors(result).find(c.expected), std::string::npos) << c.what << "\n got: " << allErrors(result);
    }
}

TEST(SceneLoader, NamesTheIncludedFileInItsErrors) {
    // This name lacks the test's name, so it differs from the folders IncludeFolder makes in the
    // same process.
    const auto dir = std::filesystem::temp_directory_path() / ("pfand-include-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "screen.json") << R"({"name": "Screen", "children": [{"name": "X", "kind": "slider", "max": "hoch"}]})";
    std::ofstream(dir / "self.json") << R"({"name": "S", "children": [{"include": "self.json"}]})";
    // The message names the file that holds the mistake, while the object path runs on from the
    // including scene: Root, then Screen and X from screen.json.
    auto bad = load(R"({"objects": [{"name": "Root", "children": [{"include": "screen.json"}]}]})", dir);
    EXPECT_NE(allErrors(bad).find("screen.json: Root/Screen/X: \"max\" must be a number"), std::string::npos) << allErrors(bad);
    auto looping = load(R"({"objects": [{"include": "self.json"}]})", dir);
    EXPECT_FALSE(looping.scene);
    std::filesystem::remove_all(dir);
}

TEST(SceneLoader, ReportsAnIncludeCycleOnceWithItsChain) {
    IncludeFolder folder;
    // Twice into itself: without the chain check this doubled at every level.
    folder.write("twice.json", R"({"name": "T", "children": [{"include": "twice.json"}, {"include": "./twice.json"}]})");
    folder.write("a.json", R"({"name": "A", "children": [{"include": "b.json"}]})");
    // The top of an included file may be a list of objects, as here, or a single object, as in
    // a.json.
    folder.write("b.json", R"([{"name": "B", "children": [{"include": "a.json"}]}])");
    folder.write("root.json", R"({"objects": [{"include": "twice.json"}]})");

    auto twice = load(R"({"objects": [{"include": "twice.json"}]})", folder.dir);
    EXPECT_FALSE(twice.scene);
    // Comparing the whole text allows one message only, though the file includes itself twice;
    // "./twice.json" is no way around the check.
    EXPECT_EQ(allErrors(twice), "twice.json: T: include cycle: twice.json -> twice.json\n");

    auto pair = load(R"({"objects": [{"name": "Root", "children": [{"include": "a.json"}]}]})", folder.dir);
    // The error belongs to b.json, whose include closes the circle, and the chain starts at the
    // file met again, so scene.json is not part of it.
    EXPECT_EQ(allErrors(pair), "b.json: Root/A/B: include cycle: a.json -> b.json -> a.json\n");

    // A scene file that includes a file including the scene file itself.
    folder.write("back.json", R"({"name": "Back", "children": [{"include": "root2.json"}]})");
    folder.write("root2.json", R"({"objects": [{"include": "back.json"}]})");
    // Loaded from disk, the scene file is itself the first link of the chain. No folder is passed:
    // includes are found beside the scene file.
    auto file = platform::loadSceneFile(folder.dir / "root2.json", probe::registry());
    EXPECT_EQ(allErrors(file), "back.json: Back: include cycle: root2.json -> back.json -> root2.json\n");

    // The same file twice side by side is no cycle.
    folder.write("leaf.json", R"({"name": "Leaf"})");
    auto siblings = load(R"({"objects": [{"name": "X", "children": [{"include": "leaf.json"}]},
                                         {"name": "Y", "children": [{"include": "leaf.json"}]}]})", folder.dir);
    // What counts is the chain of includes leading to a file, not whether the file was read
    // before.
    EXPECT_TRUE(siblings.scene) << allErrors(siblings);
}

TEST(SceneLoader, IncludesThatMultiplyWithoutACycleEndTheLoadAtOnce) {
    IncludeFolder folder;
    // Each level includes the next ten times under its own names: 10^6 files at the
    // sixth level, without any file including itself.
    for (int level = 0; level < 6; ++level) {
        std::string children;
        for (int copy = 0; copy < 10; ++copy) {
            // The names c0 to c9 keep the paths apart; equal ones would bring up the error for two
            // objects with one path instead of the limit.
            children += std::string(copy ? ", " : "") + R"({"name": "c)" + std::to_string(copy) +
                        R"(", "children": [{"include": "level)" + std::to_string(level + 1) + R"(.json"}]})";
        }
        folder.write("level" + std::to_string(level) + ".json", R"({"name": "L", "children": [)" + children + "]}");
    }
    // An empty list adds no objects, so the number of files is the only thing that grows too
    // large.
    folder.write("level6.json", "[]");
    auto result = load(R"({"objects": [{"include": "level0.json"}]})", folder.dir);
    EXPECT_FALSE(result.scene);
    // One error means that the load ended at the limit; going on would add a message for each
    // further include.
    ASSERT_EQ(result.errors.size(), 1u) << allErrors(result);
    EXPECT_NE(allErrors(result).find("a scene reads at most 10000 included files"), std::string::npos) << allErrors(result);
}

TEST(SceneLoader, StopsAfterAHundredErrors) {
    std::string objects;
    // Each of the 100,000 objects has a name that is refused, far more than the loader may report.
    for (int i = 0; i < 100'000; ++i) objects += std::string(i ? ", " : "") + R"({"name": "a/b"})";
    auto result = load(R"({"objects": [)" + objects + "]}");
    EXPECT_FALSE(result.scene);
    // The 100 errors plus the closing one that says the rest is not read.
    ASSERT_EQ(result.errors.size(), 101u);
    EXPECT_EQ(result.errors.back().text(), "scene.json: a/b: more than 100 errors; the rest of the scene is not read");
}

TEST(SceneLoader, CapsTheObjectDepthAcrossIncludes) {
    IncludeFolder folder;
    // 60 levels here and 10 in the included file: each file alone is within the
    // JSON nesting cap, together they pass the 64 levels of objects.
    std::string outer = deepChildren(60);
    // The first "]}" ends the innermost, empty list of children. Replacing zero characters there
    // inserts the include as the only child of L59.
    outer.replace(outer.find("]}"), 0, R"({"include": "inner.json"})");
    folder.write("inner.json", deepChildren(10));
    auto result = load("{\"objects\": [" + outer + "]}", folder.dir);
    EXPECT_FALSE(result.scene);
    EXPECT_NE(allErrors(result).find("inner.json: L0/L1/"), std::string::npos) << allErrors(result);
    // 60 levels outside and L0 to L4 inside make L4 the 65th object, the first past the limit of
    // 64.
    EXPECT_NE(allErrors(result).find("/L59/L0/L1/L2/L3/L4: objects nest deeper than 64 levels"), std::string::npos) << allErrors(result);

    // 63 objects take 126 levels of JSON, and the outer object with its "objects" list adds two:
    // exactly the 128 allowed.
    auto fits = load("{\"objects\": [" + deepChildren(63) + "]}");  // as deep as one file's JSON may nest
    EXPECT_TRUE(fits.scene) << allErrors(fits);
}

TEST(SceneLoader, RefusesAFolderOrAFifoOrAHugeFileInPlaceOfAFile) {
    IncludeFolder folder;
    std::filesystem::create_directories(folder.dir / "folder.json");
    // ASSERT, because without the FIFO the load would fail merely for a missing file and the test
    // would prove nothing.
    ASSERT_EQ(::mkfifo((folder.dir / "fifo.json").c_str(), 0600), 0);
    // Sparse: no room on disk, but read whole it would exhaust memory.
    folder.write("huge.json", " ");
    // 64 GiB. The wide type is needed, as 64 << 30 overflows a 32-bit int. The file has to exist
    // before it can be resized, hence the write above.
    std::filesystem::resize_file(folder.dir / "huge.json", std::uintmax_t{64} << 30);
    // Each literal becomes a std::string, so that the + signs below join texts.
    for (const std::string name : {"folder.json", "fifo.json", "huge.json"}) {
        // Opening a FIFO for reading would wait for a writer that never comes.
        auto included = load(R"({"objects": [{"name": "R", "children": [{"include": ")" + name + R"("}]}]})", folder.dir);
        EXPECT_FALSE(included.scene);
        EXPECT_NE(allErrors(included).find("scene.json: R: cannot read included file \"" + name + "\""), std::string::npos)
            << allErrors(included);
        // The same three as the scene file itself: now the message starts with the file's own
        // name, not with the scene and object that include it.
        auto scene = platform::loadSceneFile(folder.dir / name, probe::registry());
        EXPECT_FALSE(scene.scene);
        EXPECT_NE(allErrors(scene).find(name + ": cannot read the scene file"), std::string::npos) << allErrors(scene);
    }
}

TEST(SceneLoader, NamesTheIncludedFileOfAnUnreadableNumber) {
    IncludeFolder folder;
    // The syntax is valid, but the number does not fit a double, so the parser gives up the whole
    // file. Its object "Big" is never known, and the error stands at Root, the object with the
    // include.
    folder.write("big.json", R"({"name": "Big", "kind": "slider", "max": 1e309})");
    auto result = load(R"({"objects": [{"name": "Root", "children": [{"include": "big.json"}]}]})", folder.dir);
    EXPECT_FALSE(result.scene);
    EXPECT_NE(allErrors(result).find("big.json: Root: not valid JSON"), std::string::npos) << allErrors(result);
}

}  // namespace
