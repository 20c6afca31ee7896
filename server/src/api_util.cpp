/*
 * Turns request text into checked values and board rows into JSON. Bad input does not come back as
 * a return value from the body and query readers: they end in refuse, which throws an ApiError
 * with the status, code, message and extra JSON. Code after such a call can therefore rely on the
 * check having passed. Nothing is stored between calls, and the current time is passed in.
 */
#include "api_util.h"

#include <charconv>

#include "decimal.h"

namespace pfs {

void refuse(int status, std::string code, std::string message, nlohmann::json extra) {
    throw ApiError{status, std::move(code), std::move(message), std::move(extra)};
}

void invalidField(const std::string& field, const std::string& message) {
    refuse(400, "invalid_field", message, {{"field", field}});
}

std::optional<std::string> stringField(const nlohmann::json& body, const std::string& field, bool required) {
    // On a body that is not an object, find gives end(), so an array or a number reads as a
    // missing field.
    const auto it = body.find(field);
    if (it == body.end() || it->is_null()) {
        if (required) invalidField(field, field + " is missing");
        return std::nullopt;
    }
    if (!it->is_string()) invalidField(field, field + " must be a string");
    return it->get<std::string>();
}

bool wellFormedId(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
              c == '-'))
            return false;
    return true;
}

std::optional<std::int64_t> positiveInteger(std::string_view text) {
    // At most 18 digits always fit in 64 bits. Refusing a leading zero drops "0" and "007"; "-5"
    // gets past this line and fails the value check below.
    if (text.empty() || text.size() > 18 || text.front() == '0') return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
    return value;
}

std::int64_t queryInteger(const Request& r, const std::string& name, std::int64_t fallback, std::int64_t min,
                          std::int64_t max) {
    const auto it = r.query.find(name);
    if (it == r.query.end()) return fallback;
    std::int64_t value = 0;
    const std::string& text = it->second;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses "10x", where from_chars stops early. The fallback is returned above
    // without a range check.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < min || value > max)
        refuse(400, "invalid_query", name + " must be a whole number from " + std::to_string(min) + " to " +
                                         std::to_string(max), {{"field", name}});
    return value;
}

PeriodSpan queryPeriod(const Request& r, std::int64_t now) {
    const auto it = r.query.find("period");
    if (it == r.query.end()) return periodAt(Period::all, now);
    const auto period = parsePeriod(it->second);
    if (!period) refuse(400, "invalid_query", "period must be all, week or day", {{"field", "period"}});
    return periodAt(*period, now);
}

std::string shownName(std::int64_t player, const std::string& name) {
    return name.empty() ? "Player " + std::to_string(player) : name;
}

nlohmann::json rowJson(const BoardRow& row, std::int64_t own) {
    nlohmann::json j{{"rank", row.rank},
                     {"player_id", std::to_string(row.player)},
                     {"display_name", shownName(row.player, row.name)},
                     {"score", scoreText(row.score)},
                     {"posted_at", row.postedAt},
                     {"flagged", row.flagged}};
    // The key is present only on the caller's own row, so readers must take its absence as false.
    if (row.player == own) j["own"] = true;
    return j;
}

}  // namespace pfs
