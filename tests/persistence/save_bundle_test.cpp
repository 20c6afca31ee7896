// The whole-save bundle: every key round trips with its type, and a bundle that
// is damaged in any field, cut short, too large, newer, or holds a wrong type or
// an out-of-range value is refused with a message that names the fault.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "persistence/save_bundle.h"
#include "persistence/save_keys.h"
#include "persistence/save_worker.h"
#include "support/bundle_edit.h"

namespace {

using persistence::SavedValue;

// A value of the key's type that differs from key to key.
SavedValue sampleValue(std::size_t index, const persistence::SavedVariable& variable) {
    const auto n = static_cast<std::int32_t>(index);
    // The case numbers follow the order of the variant's alternatives: bool, 32-bit, 64-bit,
    // float, and text as the rest. If that order changes, this switch must change with it, or keys
    // get samples of the wrong type.
    switch (variable.index()) {
        case 0: return index % 2 == 0;
        case 1: return -1000 * n - 7;
        // The base is 2^53 + 1, the first whole number that a double cannot hold. At an even index
        // the sum stays odd, so a path that went through double would alter it.
        case 2: return std::int64_t{9007199254740993} + n;
        // Quarters are exact in binary, so the written text is predictable: index 9 gives 9.75,
        // which the tests below look for literally.
        case 3: return 0.75f + static_cast<float>(n);
        default:
            // Even indexes give an empty Text, so that case is covered beside the filled ones.
            if (index % 2 == 0) return SaveStore::Text{};
            // Two UTF-8 bytes, a quote, a backslash, a line break, a tab and a bare control
            // character: each needs escaping if the bundle is to stay ASCII with one key a line.
            return SaveStore::Text{"Turm \xC3\x84\"b\\\n\t\x07 " + std::to_string(n)};
    }
}

std::vector<SavedValue> sampleValues() {
    std::vector<SavedValue> values;
    // The values go in key order, because a bundle's values are matched to the keys by position
    // and not by name.
    const auto& keys = persistence::savedKeys();
    for (std::size_t i = 0; i < keys.size(); ++i) values.push_back(sampleValue(i, keys[i].variable));
    return values;
}

std::string sampleBundle() {
    auto written = persistence::writeBundle(sampleValues(), 1'772'360'100);
    // A function that returns a value cannot use ASSERT, so a failed write is reported here and
    // the empty text below keeps the callers from reading an optional that holds nothing.
    EXPECT_TRUE(written.text) << written.problem;
    return written.text.value_or("");
}

// The bundle with `from` replaced by `to` and its checksum made right again.
std::string edited(const std::string& text, const std::string& from, const std::string& to) {
    // Without the new checksum an edited bundle would be refused for its checksum, and the check
    // that the edit is aimed at would not be what the test sees.
    return testing_support::resealed(text, from, to);
}

void expectRefused(const std::string& text, const std::string& because) {
    // Both halves matter: a refusal for some other reason fails as well, because the problem must
    // contain the expected words.
    const auto read = persistence::readBundle(text);
    EXPECT_FALSE(read.bundle) << "accepted, expected: " << because;
    EXPECT_NE(read.problem.find(because), std::string::npos) << "problem: " << read.problem << "\nexpected: " << because;
}

TEST(SaveBundle, EveryKeyRoundTripsWithItsTypeAndValue) {
    const auto values = sampleValues();
    const auto text = sampleBundle();
    const auto read = persistence::readBundle(text);
    ASSERT_TRUE(read.bundle) << read.problem;
    // Comparing variants compares the alternative held as well as its value, so a number that came
    // back as another type fails here.
    EXPECT_EQ(read.bundle->values, values);
    EXPECT_EQ(read.bundle->savedAt, 1'772'360'100);
    EXPECT_EQ(read.bundle->gameVersion, persistence::gameVersion());
    EXPECT_NE(text.find("\"saved\":\"2026-03-01T10:15:00Z\""), std::string::npos);
    // One key a line, in the JSON form of its save file; ASCII only.
    EXPECT_NE(text.find("\n{\"key\":\"ben\\u00f6tigtxp3.txt\",\"type\":\"float\",\"value\":9.75},\n"), std::string::npos) << text;
    // 9007199254740993 + 5, since this key stands at index 5; moving it in the key list changes
    // the number.
    EXPECT_NE(text.find("{\"key\":\"Geld3.txt\",\"type\":\"long\",\"value\":9007199254740998}"), std::string::npos);
    EXPECT_EQ(text.find_first_of("\x80\xFF"), std::string::npos);
}

TEST(SaveBundle, TheGamesOwnStateRoundTrips) {
    const auto values = persistence::takeSnapshot();
    // A save time of 0, the start of the Unix epoch, is a valid time and not a sign for "none".
    const auto read = persistence::readBundle(*persistence::writeBundle(values, 0).text);
    ASSERT_TRUE(read.bundle) << read.problem;
    EXPECT_EQ(read.bundle->values, values);
    EXPECT_EQ(read.bundle->level(), 1);
    EXPECT_EQ(read.bundle->cash(), 1);
}

TEST(SaveBundle, FloatsAtTheEdgesOfTheirRange) {
    auto values = sampleValues();
    // The lookup returns a pointer into the key list's own storage, so the distance from the
    // list's start is the key's index, and with it the place of its value.
    const auto at = static_cast<std::size_t>(persistence::findSavedKey("XP3.txt") - persistence::savedKeys().data());
    // The last number needs nine digits: as a float it is 123456792, and a writer that kept only
    // six digits would give 123457000, far outside what EXPECT_FLOAT_EQ forgives.
    for (float edge : {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 1e-30f, 0.0f, 123456789.0f}) {
        values[at] = edge;
        const auto read = persistence::readBundle(*persistence::writeBundle(values, 0).text);
        ASSERT_TRUE(read.bundle) << edge << ": " << read.problem;
        EXPECT_FLOAT_EQ(std::get<float>(read.bundle->values[at]), edge);
    }
    // A clock gone wild gives no bundle that could not be read back.
    EXPECT_FALSE(persistence::writeBundle(values, std::int64_t{9007199254740993}).text);
    // Not a number is nothing a bundle (or a reader of it) can hold: refused when written.
    values[at] = std::numeric_limits<float>::quiet_NaN();
    // The other values are still fine, so the refusal must name the one key that holds the NaN.
    const auto nan = persistence::writeBundle(values, 0);
    EXPECT_FALSE(nan.text);
    EXPECT_NE(nan.problem.find("\"XP3.txt\""), std::string::npos) << nan.problem;
}

// One edit of the good bundle and a part of the message it must cause. The text in `from` has to
// occur in the sample bundle, so it depends on the numbers that sampleValue gives.
struct Damage {
    const char* what;
    std::string from, to;
    const char* because;
};

TEST(SaveBundle, ADamagedOrWrongBundleIsRefusedWithItsFault) {
    const std::string good = sampleBundle();
    // The literals rest on key positions: 9007199254740998 is index 5, -8007 is index 8 (-1000 * 8
    // - 7) and 9.75 is index 9, so a key inserted before them shifts these numbers. Out-of-range
    // values lie just or well past the limit: 9223372036854775808 is 2^63, one above the largest
    // 64-bit value. Edits that add an "x" member park the old value there, which keeps the JSON
    // valid so that the type check is reached.
    const std::vector<Damage> cases = {
        {"format", "\"format\":\"pfand-save\"", "\"format\":\"other\"", "no pfand save bundle"},
        {"no format", "\"format\":\"pfand-save\",", "", "no pfand save bundle"},
        {"version text", "\"version\":1", "\"version\":\"1\"", "\"version\" is missing or not a whole number"},
        {"newer version", "\"version\":1", "\"version\":2", "newer than this game reads"},
        {"huge version", "\"version\":1", "\"version\":18446744073709551615", "newer than this game reads"},
        {"version zero", "\"version\":1", "\"version\":0", "no version of the save bundle"},
        {"game", "\"game\":\"", "\"game\":5,\"x\":\"", "\"game\""},
        {"saved", "\"saved\":\"2026-03-01T10:15:00Z\"", "\"saved\":\"yesterday\"", "\"saved\""},
        {"saved date", "2026-03-01T10:15:00Z", "2026-02-31T10:15:00Z", "\"saved\""},
        {"keys", "\"keys\":[", "\"keys\":{\"a\":[", "not valid JSON"},
        {"keys kind", "\"keys\":[", "\"keys\":7,\"x\":[", "\"keys\" is missing or is not a list"},
        {"entry", "{\"key\":\"Etagen\",", "{\"clef\":\"Etagen\",", "an entry of \"keys\""},
        {"unknown key", "\"key\":\"Etagen\"", "\"key\":\"Etagen2\"", "\"Etagen2\" is not a key of this game"},
        {"twice", "\"key\":\"Etagen\"", "\"key\":\"Level3.txt\"", "\"Level3.txt\" appears twice"},
        {"missing", "{\"key\":\"Hoboday7.txt\",\"type\":\"bool\",\"value\":false},\n", "", "\"Hoboday7.txt\" is missing"},
        {"wrong type", "\"key\":\"Geld3.txt\",\"type\":\"long\"", "\"key\":\"Geld3.txt\",\"type\":\"int\"",
         "\"Geld3.txt\" is of type long in this game"},
        {"text for long", "\"value\":9007199254740998", "\"value\":\"9007199254740998\"", "\"Geld3.txt\" (long) holds \"9007"},
        {"fraction for long", "\"value\":9007199254740998", "\"value\":1.5", "not a whole number"},
        {"number for bool", "\"key\":\"Hoboday7.txt\",\"type\":\"bool\",\"value\":false", "\"key\":\"Hoboday7.txt\",\"type\":\"bool\",\"value\":1",
         "\"Hoboday7.txt\" (bool) holds 1, not true or false"},
        {"int range", "\"key\":\"Level3.txt\",\"type\":\"int\",\"value\":-8007", "\"key\":\"Level3.txt\",\"type\":\"int\",\"value\":3000000000",
         "\"Level3.txt\" (int) holds 3000000000, outside the 32-bit range"},
        {"long range", "\"value\":9007199254740998", "\"value\":9223372036854775808", "outside the 64-bit range"},
        {"float range", "\"value\":9.75", "\"value\":1E+39", "outside the range of a float"},
        {"float kind", "\"value\":9.75", "\"value\":null", "not a number"},
        {"text kind", "\"key\":\"Name\",\"type\":\"text\",\"value\":", "\"key\":\"Name\",\"type\":\"text\",\"value\":[],\"x\":", "not a text or null"},
        {"not JSON", "],\n", "],,\n", "not valid JSON"},
    };
    for (const auto& damage : cases) {
        // Puts the case's name into any failure below, which would otherwise point only at the
        // shared helper.
        SCOPED_TRACE(damage.what);
        expectRefused(edited(good, damage.from, damage.to), damage.because);
    }
}

TEST(SaveBundle, AChangeWithoutANewChecksumIsRefused) {
    const std::string good = sampleBundle();
    // The last pair adds a single space and leaves the JSON's meaning alone: the checksum covers
    // the text byte for byte, not the values parsed from it.
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"\"value\":9007199254740998", "\"value\":9007199254740999"},
             {"\"saved\":\"2026", "\"saved\":\"2027"},
             {"\"version\":1,", "\"version\":1 ,"}}) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        expectRefused(text, "checksum does not match");
    }
    std::string sum = good;
    // Three characters follow the checksum's last digit, the line break being the last of them.
    const auto digit = sum.size() - 4;
    // The new digit differs from the old one in every case and is still a digit, so the ending
    // keeps its form and only the comparison can fail.
    sum[digit] = sum[digit] == '0' ? '1' : '0';
    expectRefused(sum, "checksum does not match");
}

TEST(SaveBundle, ABundleCutShortOrFoundInsideOtherTextIsRefused) {
    const std::string good = sampleBundle();
    // The longest cut drops the line break and one character more. One character less would leave
    // a bundle that is accepted, as the end of this test shows.
    for (std::size_t length : {std::size_t{0}, std::size_t{1}, good.size() / 2, good.size() - 3, good.size() - 2})
        expectRefused(good.substr(0, length), length == 0 ? "empty" : "does not end in its checksum");
    expectRefused(good + "x", "does not end in its checksum");
    expectRefused("\xEF\xBB\xBF" + good, "byte-order mark");
    expectRefused(good.substr(0, good.size() - 1) + "\n\n", "does not end in its checksum");
    // Without its final line break it is still the same bundle.
    EXPECT_TRUE(persistence::readBundle(good.substr(0, good.size() - 1)).bundle);
}

TEST(SaveBundle, AHugeBundleIsRefusedUnread) {
    std::string huge = sampleBundle();
    // Spaces before the closing bracket are legal JSON, so nothing but the size is wrong with this
    // bundle.
    huge.insert(huge.find("],\n"), persistence::kMaxBundleSize, ' ');
    // Replacing a text by itself changes nothing but the checksum, which is made to fit the padded
    // text.
    expectRefused(edited(huge, "\"version\":1", "\"version\":1"), "more than a save bundle can be");
}

TEST(SaveBundle, KeysAddedSinceTheFirstReleaseMayBeMissingFromAnOlderBundle) {
    const auto& keys = persistence::savedKeys();
    if (keys.size() == persistence::kFirstReleaseKeyCount) GTEST_SKIP() << "no key has been added since the first release";
    // This relies on new keys being appended to the end of the list; the last one is then sure to
    // be younger than the first release.
    const auto& added = keys.back();
    std::string text = sampleBundle();
    const auto at = text.find("{\"key\":\"" + std::string(added.key) + "\"");
    ASSERT_NE(at, std::string::npos);
    // The count takes in the closing brace and the two characters before the entry: with the entry
    // at 100 and its brace at 139, 42 characters go, 98 to 139.
    text.erase(at - 2, text.find('}', at) - at + 3);  // its line and the comma before it
    const auto read = persistence::readBundle(edited(text, "\"version\":1", "\"version\":1"));
    ASSERT_TRUE(read.bundle) << read.problem;
    // A key that the bundle lacks still gets its place in the values, filled with the default
    // defined for it.
    EXPECT_EQ(read.bundle->values.back(), persistence::missingValueOf(added));
}

TEST(SaveBundle, UtcTimes) {
    EXPECT_EQ(persistence::utcTimeText(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(persistence::parseUtcTime("2026-03-01T10:15:00Z"), 1'772'360'100);
    // In turn: a space for the T, no Z, a month 13, a sign where a digit belongs (which a lenient
    // number parser would take), and nothing at all.
    for (const char* bad : {"2026-03-01 10:15:00Z", "2026-03-01T10:15:00", "2026-13-01T10:15:00Z", "+026-03-01T10:15:00Z", ""})
        EXPECT_FALSE(persistence::parseUtcTime(bad)) << bad;
}

}  // namespace
