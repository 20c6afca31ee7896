// Players without accounts: challenges, sign-in (a known key, a second device
// by link code, a reinstall by recovery code, or a new player), sign-out and
// the two codes.
#include "api.h"
#include "api_util.h"
#include "display_name.h"
#include "identity.h"

namespace pfs {
namespace {

// The key is written out again from its parsed bytes, so one key has one spelling however the
// client wrote its hex digits. The lookups and comparisons in signIn rely on that.
std::string publicKeyField(const nlohmann::json& body) {
    const auto hex = stringField(body, "public_key", true);
    const auto key = parsePublicKey(*hex);
    if (!key) refuse(400, "invalid_key", "public_key must be 64 hex digits of a valid Ed25519 public key");
    return hexText(key->data(), key->size());
}

bool isHex(const std::string& text, std::size_t digits) {
    if (text.size() != digits) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// Changes ASCII letters only, so a challenge sent back in capitals is looked up in one spelling.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The reason goes out both in the message and as its own field, so a client can react to it
// without parsing the sentence.
void checkName(const std::string& name) {
    if (auto problem = displayNameProblem(name))
        refuse(400, "invalid_name", "the display name is refused: " + *problem, {{"reason", *problem}});
}

}  // namespace

// The challenge is stored with the key it was issued to, and signIn refuses it for any other key.
Reply Api::challenge(const Request& r) {
    const nlohmann::json body = bodyObject(r, options_.maxBodyBytes);
    const std::string key = publicKeyField(body);
    const std::string challenge = newChallenge();
    store_.putChallenge(challenge, key, now_() + kChallengeSeconds);
    return Reply::json(200, {{"challenge", challenge}, {"expires_in", kChallengeSeconds}});
}

// Checks all fields, takes the challenge, verifies the signature, and only then finds or makes the
// player and issues a token. The signature check must stay ahead of the player lookup: it is what
// proves that the caller holds the private key.
Reply Api::signIn(const Request& r) {
    const nlohmann::json body = bodyObject(r, options_.maxBodyBytes);
    // Everything is checked before anything is stored.
    const std::string key = publicKeyField(body);
    const std::string challenge = lower(*stringField(body, "challenge", true));
    if (!isHex(challenge, 64)) invalidField("challenge", "challenge must be 64 hex digits");
    const std::string signature = *stringField(body, "signature", true);
    if (!isHex(signature, 128)) invalidField("signature", "signature must be 128 hex digits");
    const auto name = stringField(body, "display_name", false);
    if (name) checkName(*name);
    const auto link = stringField(body, "link_code", false);
    const auto recovery = stringField(body, "recovery_code", false);
    if (link && recovery) invalidField("link_code", "give a link code or a recovery code, not both");
    std::optional<std::string> codeHash;
    if (link) {
        // The typed code is brought to its normal form before hashing, just as linkCode does
        // before storing, or the two hashes would not match.
        const auto code = normalizeCode(*link, kLinkCodeCharacters);
        if (!code) refuse(401, "code_invalid", "the link code is not valid");
        codeHash = secretHash(*code);
    }
    if (recovery) {
        const auto code = normalizeCode(*recovery, kRecoveryCodeCharacters);
        if (!code) refuse(401, "code_invalid", "the recovery code is not valid");
        codeHash = secretHash(*code);
    }

    const std::int64_t now = now_();
    // Taken before the signature is checked, so a sign-in that fails after this point needs a new
    // challenge.
    const auto issuedTo = store_.takeChallenge(challenge, now);
    if (!issuedTo || *issuedTo != key)
        refuse(401, "challenge_invalid", "the challenge is unknown, used, expired or issued to another key");
    // publicKeyField already parsed this key, so the result can be used without another test.
    const auto publicKey = parsePublicKey(key);
    if (!verifySignInSignature(*publicKey, challenge, signature))
        refuse(401, "bad_signature", "the signature does not verify for this challenge and key");

    std::int64_t player = 0;
    bool created = false;
    std::optional<std::string> newRecovery;
    const auto known = store_.playerForKey(key);
    if (known) {
        // Refused before the code is taken, so a code sent by mistake with a known key is not used
        // up.
        if (codeHash) refuse(409, "key_in_use", "this key already belongs to a player");
        player = *known;
    } else if (link) {
        const auto linked = store_.takeLinkCode(*codeHash, now);
        if (!linked) refuse(401, "code_invalid", "the link code is unknown, used or expired");
        // The key had no player at the lookup above; a false result here means it got one in the
        // meantime.
        if (!store_.addKey(*linked, key, now)) refuse(409, "key_in_use", "this key already belongs to a player");
        player = *linked;
    } else if (recovery) {
        const auto recovered = store_.takeRecoveryCode(*codeHash);
        if (!recovered) refuse(401, "code_invalid", "the recovery code is unknown or used");
        if (!store_.addKey(*recovered, key, now)) refuse(409, "key_in_use", "this key already belongs to a player");
        player = *recovered;
        // The used recovery code is replaced at once. Only the hash of the new one is stored, so
        // this reply is the client's one chance to see it.
        newRecovery = newCode(kRecoveryCodeCharacters);
        store_.setRecoveryCode(player, secretHash(*normalizeCode(*newRecovery, kRecoveryCodeCharacters)));
    } else {
        newRecovery = newCode(kRecoveryCodeCharacters);
        // The display name is stored only for a new player; sent with a known key or a code, it is
        // checked but changes nothing.
        const auto made = store_.createPlayer(key, name.value_or(""),
                                              secretHash(*normalizeCode(*newRecovery, kRecoveryCodeCharacters)), now);
        player = made.player;
        created = made.created;
        if (!created) newRecovery.reset();  // the key was registered meanwhile: an existing player
    }

    const std::string token = newToken(player);
    // The cast comes before the multiplication, so it is done in 64 bits. With tokenDays at 30 the
    // token lasts 2592000 seconds.
    const std::int64_t expires = now + static_cast<std::int64_t>(options_.tokenDays) * 86400;
    // The store gets the hash, and the token itself leaves only in this answer. signedIn later
    // hashes what the client sends and compares by that.
    store_.putToken(player, secretHash(token), expires);
    nlohmann::json answer = playerJson(player);
    answer["token"] = token;
    answer["expires_at"] = expires;
    if (newRecovery) answer["recovery_code"] = *newRecovery;
    return Reply::json(created ? 201 : 200, answer);
}

// Drops only the token that made this request; the player's other tokens are not touched here.
Reply Api::signOut(const Request&, const Signed& s) {
    store_.dropToken(s.player, s.tokenHash);
    Reply r;
    r.status = 204;
    return r;
}

// Reads the player afresh from the store, so rename answers with the name as stored. The id goes
// out as text, and the shown name is worked out from id and name together, as a new player's name
// may be empty.
nlohmann::json Api::playerJson(std::int64_t id) {
    const auto p = store_.player(id);
    if (!p) refuse(404, "not_found", "no such player");
    return {{"player_id", std::to_string(p->id)},
            {"display_name", shownName(p->id, p->name)},
            {"created_at", p->createdAt},
            {"devices", p->devices},
            {"flagged", p->flagged}};
}

Reply Api::me(const Request&, const Signed& s) { return Reply::json(200, playerJson(s.player)); }

Reply Api::rename(const Request& r, const Signed& s) {
    const nlohmann::json body = bodyObject(r, options_.maxBodyBytes);
    const std::string name = *stringField(body, "display_name", true);
    checkName(name);
    store_.setName(s.player, name);
    return Reply::json(200, playerJson(s.player));
}

// The body is read only for its size, type and JSON checks. The client gets the code as newCode
// wrote it, while the hash is taken from its normal form.
Reply Api::linkCode(const Request& r, const Signed& s) {
    (void)bodyObject(r, options_.maxBodyBytes);
    const std::string code = newCode(kLinkCodeCharacters);
    const std::int64_t expires = now_() + kLinkCodeSeconds;
    store_.putLinkCode(s.player, secretHash(*normalizeCode(code, kLinkCodeCharacters)), expires);
    return Reply::json(201, {{"link_code", code}, {"expires_at", expires}});
}

// Unlike a link code, this one is stored without an expiry time.
Reply Api::recoveryCode(const Request& r, const Signed& s) {
    (void)bodyObject(r, options_.maxBodyBytes);
    const std::string code = newCode(kRecoveryCodeCharacters);
    store_.setRecoveryCode(s.player, secretHash(*normalizeCode(code, kRecoveryCodeCharacters)));
    return Reply::json(201, {{"recovery_code", code}});
}

}  // namespace pfs
