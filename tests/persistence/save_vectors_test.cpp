// Known-answer files made by an independent implementation of the save format.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "persistence/json_reader.h"
#include "persistence/json_writer.h"
#include "persistence/save_file_codec.h"
#include "persistence/temp_save_folder.h"
#include "platform/debug_log.h"
#include "platform/files.h"

namespace {

const std::filesystem::path vectorsDir = std::filesystem::path(PFAND_TEST_DATA_DIR) / "save-vectors";

using Row = std::map<std::string, std::string>;

// A tab-separated manifest with a header line, as a list of rows by column name.
std::vector<Row> readManifest(const std::filesystem::path& file) {
    // A file that cannot be opened yields no lines and so an empty list; the row counts asserted
    // in the tests below turn that into a failure.
    std::ifstream in(file);
    std::vector<Row> rows;
    std::string line;
    std::vector<std::string> header;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream cellStream(line);
        std::string cell;
        while (std::getline(cellStream, cell, '\t')) cells.push_back(cell);
        // getline gives no last cell after a closing tab: "a\tb\t" yields only a and b. This adds
        // the empty third one.
        if (line.ends_with('\t')) cells.emplace_back();
        // The first line that has cells names the columns. A blank line after it still becomes a
        // row, with every column empty.
        if (header.empty()) {
            header = cells;
            continue;
        }
        Row row;
        // Each header column gets an entry, empty if the line is too short, so row.at() throws
        // only for a column the header lacks. Cells beyond the header are dropped.
        for (std::size_t i = 0; i < header.size(); ++i) row[header[i]] = i < cells.size() ? cells[i] : "";
        rows.push_back(row);
    }
    return rows;
}

// Two digits make one byte, so "7b7d" becomes "{}". Writing the bound as i + 1 < size keeps an
// empty text from wrapping around and leaves out an unpaired last digit. Text that is not hex
// makes std::stoi throw.
std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Array starts zeroed, so a shorter hex text leaves the remaining bytes at zero. The hex must not
// give more bytes than Array holds, because std::copy does not check the end of out.
template <class Array>
Array arrayFromHex(const std::string& hex) {
    const std::string bytes = fromHex(hex);
    Array out{};
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

std::string fileContent(const std::filesystem::path& path) {
    std::string content;
    // EXPECT rather than ASSERT, since ASSERT can only be used in functions that return void.
    // After a failed read the caller goes on with whatever content holds.
    EXPECT_TRUE(platform::readWholeFile(path, content).ok()) << path;
    return content;
}

// The value type a vector holds, from its name ("08_float_150.txt").
template <class T>
std::string rewritten(const std::string& json) {
    auto read = persistence::readJsonAs<T>(json);
    EXPECT_EQ(read.outcome, persistence::JsonRead<T>::Outcome::value) << json;
    return persistence::jsonOf(read.value);
}

// The first matching type wins: "08_float_150.txt" contains "_float_", so its JSON is read and
// written as a float. A name with none of the four markers is treated as an optional text.
std::string rewrittenByName(const std::string& file, const std::string& json) {
    if (file.find("_bool_") != std::string::npos) return rewritten<bool>(json);
    if (file.find("_int_") != std::string::npos) return rewritten<std::int32_t>(json);
    if (file.find("_long_") != std::string::npos) return rewritten<std::int64_t>(json);
    if (file.find("_float_") != std::string::npos) return rewritten<float>(json);
    return rewritten<std::optional<std::string>>(json);
}

}  // namespace

TEST(SaveVectors, EveryFileDecodesToItsJsonText) {
    const auto rows = readManifest(vectorsDir / "vectors.tsv");
    // The exact count makes a shortened manifest fail instead of quietly checking fewer files.
    ASSERT_EQ(rows.size(), 23u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at("file"));
        const auto decoded = persistence::decodeSaveFile(fileContent(vectorsDir / row.at("file")), row.at("password"));
        ASSERT_TRUE(decoded.json) << decoded.reason;
        // The manifest keeps the JSON in hex so that tabs or line breaks in it cannot split the
        // table. The comparison is byte for byte.
        EXPECT_EQ(*decoded.json, fromHex(row.at("json_hex")));
    }
}

TEST(SaveVectors, EncodingWithTheManifestSaltAndIvReproducesEachFile) {
    int reproduced = 0;
    for (const auto& row : readManifest(vectorsDir / "vectors.tsv")) {
        if (row.at("salt_hex").empty()) continue;  // made with random salt and IV
        SCOPED_TRACE(row.at("file"));
        // With salt and IV taken from the manifest nothing random is left in the encoding, so the
        // result can be compared with the stored file as a whole.
        persistence::CipherInputs inputs{arrayFromHex<persistence::Salt>(row.at("salt_hex")),
                                         arrayFromHex<persistence::InitialisationVector>(row.at("iv_hex"))};
        const auto encoded = persistence::encodeSaveFile(fromHex(row.at("json_hex")), row.at("password"), inputs);
        ASSERT_TRUE(encoded);
        EXPECT_EQ(*encoded, fileContent(vectorsDir / row.at("file")));
        ++reproduced;
    }
    // Of the 23 rows, 20 carry a salt. Without this count, a salt column that came out empty would
    // skip each row and the test would still pass.
    EXPECT_EQ(reproduced, 20);
}

TEST(SaveVectors, OurWriterGivesTheSameJsonForEachValue) {
    for (const auto& row : readManifest(vectorsDir / "vectors.tsv")) {
        const std::string json = fromHex(row.at("json_hex"));
        // The text has to come back unchanged, not just as an equal value: a float written with
        // other digits would fail here.
        EXPECT_EQ(rewrittenByName(row.at("file"), json), json) << row.at("file");
    }
}

TEST(SaveVectors, BadFilesFailAtTheirStage) {
    const auto rows = readManifest(vectorsDir / "bad" / "bad.tsv");
    ASSERT_EQ(rows.size(), 12u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at("file"));
        const auto decoded =
            persistence::decodeSaveFile(fileContent(vectorsDir / "bad" / row.at("file")), row.at("password"));
        // Rows of the "json" stage decrypt without trouble, and only the text they hold is bad, so
        // the decoder must succeed and the JSON reader must refuse. For the other rows the decoder
        // itself must stop at the stage the manifest names and give a reason.
        if (row.at("stage") == "json") {
            ASSERT_TRUE(decoded.json) << decoded.reason;
            EXPECT_EQ(persistence::readJsonAs<bool>(*decoded.json).outcome,
                      persistence::JsonRead<bool>::Outcome::invalid);
        } else {
            ASSERT_FALSE(decoded.json);
            EXPECT_EQ(persistence::stageName(decoded.failedStage), row.at("stage")) << decoded.reason;
            EXPECT_FALSE(decoded.reason.empty());
        }
    }
}

TEST(SaveVectors, LoadOfEveryBadFileWarnsWithKeyAndReasonAndGivesTheDefault) {
    TempSaveFolder folder;
    auto log = std::make_shared<platform::RecordingLogSink>();
    platform::log::addSink(log);
    for (const auto& row : readManifest(vectorsDir / "bad" / "bad.tsv")) {
        const std::string key = row.at("file");
        SCOPED_TRACE(key);
        // The save key is the file's full name, so a copy under that name in the fresh folder is
        // what Load finds for the key.
        std::filesystem::copy_file(vectorsDir / "bad" / key, folder.path() / key);
        EXPECT_FALSE(SaveStore::Load<bool>(key));
        EXPECT_EQ(SaveStore::Load<std::int64_t>(key), 0);
        EXPECT_EQ(SaveStore::Load<SaveStore::Text>(key), std::nullopt);
        const auto lines = log->takeNew();
        // One warning for each of the three loads above. takeNew has to be called once per file,
        // or the lines of one file would count towards the next.
        ASSERT_EQ(lines.size(), 3u);
        for (const auto& line : lines) {
            EXPECT_EQ(line.level, platform::LogLevel::warning);
            // The key must stand in quotes in the message, which a bare mention of the file name
            // would not satisfy.
            EXPECT_NE(line.text.find("\"" + key + "\""), std::string::npos) << line.text;
            EXPECT_NE(line.text.find(':'), std::string::npos) << line.text;  // a reason follows
        }
    }
    platform::log::removeSink(log);
}
