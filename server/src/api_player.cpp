// Achievements (unlocked once, with the server's time) and the cloud save
// (versions named by If-Match, the newest 10 kept).
#include <persistence/save_bundle.h>

#include "api.h"
#include "api_util.h"

namespace pfs {
namespace {

// "7", 7 or W/"7": the version a write replaces.
std::optional<std::int64_t> versionTag(std::string tag) {
    // The weak prefix goes first because the quotes are inside it: W/"7" becomes "7" with quotes,
    // then 7.
    if (tag.rfind("W/", 0) == 0) tag = tag.substr(2);
    // The size test matters for a lone quote, which is both front and back; without it size() - 2
    // would wrap around.
    if (tag.size() >= 2 && tag.front() == '"' && tag.back() == '"') tag = tag.substr(1, tag.size() - 2);
    return positiveInteger(tag);
}

void saveHeaders(Reply& reply, const SaveMeta& meta) {
    // The quoted ETag can be sent back unchanged as If-Match; the X- headers give the same version
    // and the time as plain numbers.
    reply.headers.emplace_back("ETag", "\"" + std::to_string(meta.version) + "\"");
    reply.headers.emplace_back("X-Save-Version", std::to_string(meta.version));
    reply.headers.emplace_back("X-Save-Written-At", std::to_string(meta.writtenAt));
}

}  // namespace

// The first unlock answers 201, a repeat 200, both with the time the store reports.
Reply Api::unlock(const Request&, const Signed& s, const std::string& id) {
    if (!wellFormedId(id) || (!options_.achievements.empty() && !options_.achievements.count(id)))
        refuse(404, "unknown_achievement", "this server knows no such achievement");
    const Unlock u = store_.unlock(s.player, id, now_());
    return Reply::json(u.first ? 201 : 200, {{"id", id}, {"unlocked_at", u.unlockedAt}});
}

Reply Api::achievementsOf(std::int64_t player) {
    // Without this check an unknown player would look like one with no achievements.
    if (!store_.player(player)) refuse(404, "not_found", "no such player");
    nlohmann::json list = nlohmann::json::array();
    for (const Achievement& a : store_.achievements(player)) list.push_back({{"id", a.id}, {"unlocked_at", a.unlockedAt}});
    return Reply::json(200, {{"player_id", std::to_string(player)}, {"achievements", list}});
}

Reply Api::readSave(const Signed& s, std::int64_t version) {
    const auto found = store_.save(s.player, version);
    if (!found) {
        // Version 0 is the request for the current save, so finding nothing means the player has
        // none; any other number names a missing version.
        if (version == 0) refuse(404, "no_save", "no cloud save yet");
        refuse(404, "not_found", "no such saved version");
    }
    Reply reply;
    reply.body = found->body;
    saveHeaders(reply, found->meta);
    return reply;
}

Reply Api::writeSave(const Request& r, const Signed& s) {
    // 0 means that no save is expected to exist yet, which is what If-None-Match: * asks for. If
    // both headers are sent, If-Match wins.
    std::int64_t expected = 0;
    const std::string ifMatch = r.header("if-match");
    if (!ifMatch.empty()) {
        const auto version = versionTag(ifMatch);
        if (!version) invalidField("If-Match", "If-Match must name a version, as \"7\"");
        expected = *version;
    } else if (r.header("if-none-match") != "*") {
        refuse(428, "precondition_required", "name the version this write replaces with If-Match, or If-None-Match: *");
    }
    const nlohmann::json bundle = bodyObject(r, options_.maxSaveBytes);
    // The bundle stays opaque here: kept byte for byte, its checksum is the game's to check.
    const auto format = bundle.find("format");
    const auto bundleVersion = bundle.find("version");
    // Each end() test must stay before the use of its iterator. The parsed bundle serves only
    // these checks; the store gets r.body.
    if (format == bundle.end() || !format->is_string() || *format != persistence::kBundleFormat ||
        bundleVersion == bundle.end() || !bundleVersion->is_number_integer() || bundleVersion->get<std::int64_t>() < 1)
        refuse(400, "invalid_save", "the body is not a save bundle (format \"pfand-save\" and a version)");

    const SaveWrite w = store_.putSave(s.player, expected, r.body, now_());
    // If the write names version 3 and the store holds 5, the reply carries current_version 5, so
    // the client knows which save to fetch first.
    if (w.kind == SaveWrite::Kind::conflict)
        refuse(412, "version_conflict", "another device saved since that version",
               {{"current_version", w.meta.version}});
    // 201 only for the write that makes version 1; later versions answer 200.
    Reply reply = Reply::json(w.kind == SaveWrite::Kind::written && w.meta.version == 1 ? 201 : 200,
                              {{"version", w.meta.version}, {"written_at", w.meta.writtenAt}});
    // The new tag lets the client make its next write without reading the save first.
    reply.headers.emplace_back("ETag", "\"" + std::to_string(w.meta.version) + "\"");
    return reply;
}

// Sends sizes and times only; a body is fetched by its version number.
Reply Api::saveList(const Signed& s) {
    nlohmann::json list = nlohmann::json::array();
    for (const SaveMeta& m : store_.saveVersions(s.player))
        list.push_back({{"version", m.version}, {"written_at", m.writtenAt}, {"bytes", m.bytes}});
    return Reply::json(200, {{"versions", list}});
}

}  // namespace pfs
