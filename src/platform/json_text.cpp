/*
 * Turns JSON text or a file into a value, or into a message in problem. The file reader passes its
 * content to the text parser, which measures nesting before building any value and converts the
 * library's exceptions into messages. Whenever the result is empty, problem has been set.
 */
#include "platform/json_text.h"

#include <algorithm>

#include "platform/files.h"

namespace platform {

namespace {
// Deepest nesting of arrays and objects, counted outside strings; stops early
// once past the limit.
int nestingDepth(std::string_view text) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string and brackets inside it stay uncounted.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > kMaxJsonNesting) break;
        } else if (c == ']' || c == '}') {
            // Surplus closers may take this below zero; the parser refuses such text afterwards.
            --depth;
        }
    }
    return deepest;
}
}  // namespace

std::optional<nlohmann::json> parseJsonText(std::string_view text, std::string& problem) {
    if (nestingDepth(text) > kMaxJsonNesting) {
        problem = "not valid JSON: lists and objects nest deeper than " + std::to_string(kMaxJsonNesting) + " levels";
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // parse_error for bad syntax, out_of_range for a number such as 1e309.
        problem = std::string("not valid JSON: ") + e.what();
        return std::nullopt;
    }
}

std::optional<nlohmann::json> readJsonFile(const std::filesystem::path& path, std::string& problem) {
    std::string content;
    if (FileResult read = readRegularFile(path, content); !read.ok()) {
        problem = read.error;
        return std::nullopt;
    }
    auto value = parseJsonText(content, problem);
    // A parse message does not know its file, so the path goes in front.
    if (!value) problem = path.string() + ": " + problem;
    return value;
}

}  // namespace platform
