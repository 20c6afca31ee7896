// How each shipped language writes the numbers the game shows: grouping and
// decimal sign from the language's own format texts, money, percentages,
// dates, and texts with arguments.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>

#include "platform/localization.h"
#include "platform/localized_text.h"

namespace {

const std::filesystem::path kAssets = PFAND_TEST_ASSETS_DIR;

// Loads the shipped tables on the first call and keeps them for the whole run, so the returned
// reference stays valid. An unknown code fails the test but still returns the first table, so that
// the caller can go on.
const platform::LanguageTable& shipped(const std::string& code) {
    static platform::LanguageTables tables = [] {
        platform::LanguageTables loaded;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which this lambda
        // cannot do.
        EXPECT_FALSE(loaded.loadFolder(kAssets / "lang"));
        return loaded;
    }();
    for (std::size_t i = 0; i < tables.size(); ++i)
        if (tables.table(static_cast<int>(i))->code == code) return *tables.table(static_cast<int>(i));
    ADD_FAILURE() << "no language " << code;
    return *tables.table(0);
}

// Midday, so that every time zone has the same calendar date.
std::int64_t noonOf(int year, int month, int day) {
    std::tm when{};
    // tm counts years from 1900 and months from 0: 24 December 2026 becomes 126, 11 and 24.
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = 12;
    // Negative lets mktime find out for itself whether summer time applies on that day; it reads
    // the fields as local time.
    when.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&when));
}

// No-break space, narrow no-break space and the true minus sign, written as code points because in
// print they look like a plain space and a hyphen, which would not compare equal.
const std::string nbsp = "\u00a0", narrow = "\u202f", minus = "\u2212";

struct Row {
    const char* what;
    std::string en, de, fr;
};

TEST(NumberFormat, EveryLanguageWritesNumbersItsOwnWay) {
    const std::int64_t christmas = noonOf(2026, 12, 24);
    // Each row pairs three expected texts with one call, which runs against all three formats. The
    // smallest int64 is there because its magnitude is one more than the largest int64, so it
    // cannot simply be negated. -0.004 rounds to zero and must then lose its sign, and 7.0000001
    // must lose its decimals. A signed amount below zero carries the minus alone.
    const std::vector<std::pair<Row, std::function<std::string(const platform::NumberFormat&)>>> rows = {
        {{"0", "0", "0", "0"}, [](auto& f) { return f.integer(0); }},
        {{"999", "999", "999", "999"}, [](auto& f) { return f.integer(999); }},
        {{"1,000", "1,000", "1.000", "1" + narrow + "000"}, [](auto& f) { return f.integer(1000); }},
        {{"24,332", "24,332", "24.332", "24" + narrow + "332"}, [](auto& f) { return f.integer(24'332); }},
        {{"-1,234,567", minus + "1,234,567", minus + "1.234.567", minus + "1" + narrow + "234" + narrow + "567"},
         [](auto& f) { return f.integer(-1'234'567); }},
        {{"int64 min", minus + "9,223,372,036,854,775,808", minus + "9.223.372.036.854.775.808",
          minus + "9" + narrow + "223" + narrow + "372" + narrow + "036" + narrow + "854" + narrow + "775" + narrow + "808"},
         [](auto& f) { return f.integer(std::numeric_limits<std::int64_t>::min()); }},
        {{"money 24332", "24,332" + nbsp + "€", "24.332" + nbsp + "€", "24" + narrow + "332" + nbsp + "€"},
         [](auto& f) { return f.money(24'332); }},
        {{"money 5", "5" + nbsp + "€", "5" + nbsp + "€", "5" + nbsp + "€"}, [](auto& f) { return f.money(5); }},
        {{"+money 10", "+10" + nbsp + "€", "+10" + nbsp + "€", "+10" + nbsp + "€"}, [](auto& f) { return f.signedMoney(10); }},
        {{"+money -5", minus + "5" + nbsp + "€", minus + "5" + nbsp + "€", minus + "5" + nbsp + "€"},
         [](auto& f) { return f.signedMoney(-5); }},
        {{"+2", "+2", "+2", "+2"}, [](auto& f) { return f.signedInteger(2); }},
        {{"4.5", "4.5", "4,5", "4,5"}, [](auto& f) { return f.decimal(4.5); }},
        {{"1234.25", "1,234.25", "1.234,25", "1" + narrow + "234,25"}, [](auto& f) { return f.decimal(1234.25); }},
        {{"7.0000001", "7", "7", "7"}, [](auto& f) { return f.decimal(7.0000001); }},
        {{"-0.004", "0", "0", "0"}, [](auto& f) { return f.decimal(-0.004); }},
        {{"4.5 %", "4.5%", "4,5" + nbsp + "%", "4,5" + narrow + "%"}, [](auto& f) { return f.percent(4.5); }},
        {{"date", "24 Dec 2026", "24.12.2026", "24/12/2026"}, [christmas](auto& f) { return f.date(christmas); }},
    };
    for (const auto& [row, write] : rows) {
        EXPECT_EQ(write(shipped("en").format), row.en) << row.what;
        EXPECT_EQ(write(shipped("de").format), row.de) << row.what;
        EXPECT_EQ(write(shipped("fr").format), row.fr) << row.what;
    }
    // A day and month of one digit: English writes them without a leading zero, German fills both
    // up to two digits.
    EXPECT_EQ(shipped("en").format.date(noonOf(2027, 3, 5)), "5 Mar 2027");
    EXPECT_EQ(shipped("de").format.date(noonOf(2027, 3, 5)), "05.03.2027");
}

TEST(NumberFormat, ATableWithoutFormatTextsWritesPlainNumbers) {
    // With no texts to go by, the format falls back to comma groups, a plain hyphen as minus and a
    // plain space before the euro sign.
    const auto plain = platform::NumberFormat::fromTexts({});
    EXPECT_EQ(plain.integer(24'332), "24,332");
    EXPECT_EQ(plain.money(-3), "-3 €");
    // 0.125 is exact in binary, so this is a true tie: it goes up, where rounding half to even
    // would give 0.12.
    EXPECT_EQ(plain.decimal(0.125, 2), "0.13");
}

TEST(LocalizedText, PlaceholdersTakeTheirArgumentsInTheLanguagesForm) {
    // A copy, so the texts added below do not reach the shared table that other tests read.
    platform::LanguageTable table = shipped("de");
    table.texts["t.short"] = "Dir fehlen {0:money}.";
    // Arguments are picked by number, not by position. The last three stay as written: there is no
    // argument 9, x is no number, and the final brace is never closed.
    table.texts["t.mixed"] = "{1} von {2}: {0:+money}, {3:percent}, {4}, {9}, {x}, {0";
    table.texts["t.place"] = "Offen: {0}";
    table.texts["map.park"] = "der Park";
    EXPECT_EQ(platform::localizedText(table, "t.short", {std::int64_t{496}}), "Dir fehlen 496" + nbsp + "€.");
    EXPECT_EQ(platform::localizedText(table, "t.mixed", {std::int64_t{5000}, std::int64_t{1}, std::int64_t{2}, 4.5, "Text"}),
              "1 von 2: +5.000" + nbsp + "€, 4,5" + nbsp + "%, Text, {9}, {x}, {0");
    // The argument is itself a key, looked up in the same table before it is put in.
    EXPECT_EQ(platform::localizedText(table, "t.place", {platform::TextArg::key("map.park")}), "Offen: der Park");
    // A key argument brings its own arguments.
    EXPECT_EQ(platform::localizedText(table, "t.place", {platform::TextArg::key("t.short", {std::int64_t{3}})}),
              "Offen: Dir fehlen 3" + nbsp + "€.");
    // An unknown key comes back as the text, without its arguments, so a missing entry can be seen
    // on the screen.
    EXPECT_EQ(platform::localizedText(table, "no.such.key", {std::int64_t{1}}), "no.such.key");
}

TEST(LocalizedText, CaptionsWithArgumentsAreWrittenWhenALanguageIsApplied) {
    platform::LanguageTables tables;
    ASSERT_FALSE(tables.loadFolder(kAssets / "lang"));
    platform::SceneObject price("Preis", platform::ObjectKind::label);
    price.captionKey = "price";
    price.captionArgs = {std::int64_t{420'000}};
    // Holds plain pointers; apply writes into the object itself, which is why price.caption can be
    // read directly afterwards.
    std::vector<platform::SceneObject*> captioned{&price};
    // Loading the tables does not choose a language; that takes the first apply.
    EXPECT_EQ(tables.current(), nullptr);
    ASSERT_TRUE(tables.apply(captioned, 0));
    EXPECT_EQ(price.caption, "420.000" + nbsp + "€");
    EXPECT_EQ(tables.currentIndex(), 0);
    // The number is written anew from the argument: index 0 groups with a dot, index 1 with a
    // comma.
    ASSERT_TRUE(tables.apply(captioned, 1));
    EXPECT_EQ(price.caption, "420,000" + nbsp + "€");
    // An index without a table changes nothing, the language in force included.
    EXPECT_FALSE(tables.apply(captioned, 7));
    EXPECT_EQ(tables.currentIndex(), 1);
}

}  // namespace
