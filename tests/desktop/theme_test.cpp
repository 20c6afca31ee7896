// The theme file: colours, styles over kinds, and clear messages for bad data.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "theme.h"

namespace {

using desktop::Theme;
using nlohmann::json;
using platform::ObjectKind;

TEST(Theme, HexColoursInDrawingByteOrder) {
    // Six digits mean fully opaque. The bytes are packed with alpha highest and red lowest, so 1b,
    // 21, 30 come out reversed under FF.
    EXPECT_EQ(desktop::parseHexColour("#1b2130"), 0xFF30211Bu);
    // With eight digits the last pair is the alpha: 80 moves to the top byte and ff, the red, to
    // the bottom.
    EXPECT_EQ(desktop::parseHexColour("#ff5c5c80"), 0x805C5CFFu);
    // No digits, no leading #, five, seven and nine digits, and a letter outside hex.
    for (const char* bad : {"", "1b2130", "#1b213", "#1b21300", "#gg0000", "#1b2130aa0"})
        EXPECT_FALSE(desktop::parseHexColour(bad)) << bad;
}

TEST(Theme, NamedStyleLiesOverItsKindStyle) {
    Theme theme;
    // loadJson returns the problem it found, so an empty result means the theme was accepted.
    ASSERT_FALSE(theme.loadJson(json::parse(R"({
        "tokens": {"card": "#273044", "life": "#ff5c5c"},
        "fontSizes": {"title": 28, "body": 20},
        "kinds": {"slider": {"track": "card", "radius": 8}, "label": {"font": "body"}},
        "styles": {"bar.life": {"bar": true, "barFill": "life"}, "title": {"font": "title", "bold": true}}
    })")));
    const auto& bar = theme.resolve(ObjectKind::slider, "bar.life");
    EXPECT_TRUE(bar.bar);
    EXPECT_EQ(bar.barFill, 0xFF5C5CFFu);
    EXPECT_EQ(bar.track, 0xFF443027u);  // from the kind
    EXPECT_EQ(bar.radius, 8);
    // An empty style name gives the kind's style alone; this also shows that resolving bar.life
    // left the slider kind unchanged.
    EXPECT_FALSE(theme.resolve(ObjectKind::slider, "").bar);
    const auto& title = theme.resolve(ObjectKind::label, "title");
    // The label kind asks for body, 20; the named style's title size, 28, wins.
    EXPECT_EQ(title.font.size, 28);
    EXPECT_TRUE(title.font.bold);
    // The atlas must hold every size a style can ask for.
    EXPECT_TRUE(theme.fonts().contains(desktop::FontKey{28, true}));
    // This size is asked for only by the label kind, so fonts() has to gather from kinds as well
    // as from named styles.
    EXPECT_TRUE(theme.fonts().contains(desktop::FontKey{20, false}));
}

TEST(Theme, UnknownStyleNameFallsBackToTheKindAndSaysSo) {
    Theme theme;
    ASSERT_FALSE(theme.loadJson(json::parse(R"({"kinds": {"button": {"radius": 10}}})")));
    bool unknown = false;
    EXPECT_EQ(theme.resolve(ObjectKind::button, "nope", &unknown).radius, 10);
    EXPECT_TRUE(unknown);
    // The flag is still true from the call before, so resolve must write false for an empty name,
    // not merely leave it alone.
    theme.resolve(ObjectKind::button, "", &unknown);
    EXPECT_FALSE(unknown);
}

TEST(Theme, BadThemesAreRejectedNamingTheKey) {
    const struct {
        const char* theme;
        // Part of the expected text: usually the dotted path to the offending key, then what is
        // wrong with it.
        const char* message;
    } cases[] = {
        {R"([])", "expected an object"},
        {R"({"colours": {}})", "colours: unknown theme key"},
        {R"({"tokens": {"card": "blue"}})", "tokens.card: expected"},
        {R"({"fontSizes": {"body": 0}})", "fontSizes.body: expected a whole number"},
        {R"({"kinds": {"knob": {}}})", "kinds.knob: unknown object kind"},
        {R"({"kinds": {"button": {"colour": "#ffffff"}}})", "kinds.button.colour: unknown style key"},
        {R"({"kinds": {"button": {"fill": "cardd"}}})", "kinds.button.fill: expected a colour"},
        {R"({"kinds": {"label": {"font": "huge"}}})", "kinds.label.font: expected a size"},
        {R"({"kinds": {"label": {"align": "middle"}}})", "kinds.label.align: expected left"},
        {R"({"kinds": {"panel": {"radius": -1}}})", "kinds.panel.radius: expected a number"},
        {R"({"styles": {"card": {"picture": "behind"}}})", "styles.card.picture: expected left"},
        {R"({"styles": {"card": {"bar": 1}}})", "styles.card.bar: expected true or false"},
        {R"({"styles": {"row": {"lock": "no"}}})", "styles.row.lock: expected true or false"},
        {R"({"styles": {"card": 5}})", "styles.card: expected an object"},
    };
    for (const auto& c : cases) {
        // A fresh theme for each case, so nothing loaded by an earlier one can affect the result.
        Theme theme;
        auto problem = theme.loadJson(json::parse(c.theme));
        ASSERT_TRUE(problem) << c.theme;
        EXPECT_NE(problem->find(c.message), std::string::npos) << *problem;
    }
}

TEST(Theme, ShippedThemeLoads) {
    Theme theme;
    // Comparing with nullopt makes a failure print the problem's text.
    EXPECT_EQ(theme.loadFile(std::filesystem::path(PFAND_TEST_ASSETS_DIR) / "theme.json"), std::nullopt);
}

TEST(Theme, MissingFileIsAClearMessage) {
    Theme theme;
    auto problem = theme.loadFile("/nonexistent/theme.json");
    // A file that cannot be read is reported through the return value, like bad data; the
    // assertion also guards the dereference below.
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("cannot read the theme"), std::string::npos);
}

}  // namespace
