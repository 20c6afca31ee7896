#pragma once
// The two forms of a save file around its JSON text. The encoded form is
// mark + Base64(salt | IV | Rijndael-256-CBC(key, IV, Base64(mark + JSON))), the key
// derived from the password and the salt with PBKDF2-HMAC-SHA1; the plain form is
// mark + JSON.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace persistence {

using Salt = std::array<std::uint8_t, 32>;
using InitialisationVector = std::array<std::uint8_t, 32>;
using CipherKey = std::array<std::uint8_t, 32>;

struct CipherInputs {
    Salt salt{};
    InitialisationVector iv{};
};

// Fresh salt and IV from the cryptographic random source; nothing if it fails.
std::optional<CipherInputs> freshCipherInputs();

// The file's cipher key from the password and its salt; nothing when it cannot be derived.
std::optional<CipherKey> deriveCipherKey(std::string_view password, const Salt& salt);

// Nothing when the key derivation fails (the library reports no other error).
std::optional<std::string> encodeSaveFile(std::string_view json, std::string_view password,
                                          const CipherInputs& inputs);
// The same with the key derived already for inputs.salt (see key_pool.h).
std::string encodeSaveFileWithKey(std::string_view json, const CipherKey& key, const CipherInputs& inputs);
std::string encodePlainFile(std::string_view json);

// Where decoding stopped, in the order the decoder works.
enum class DecodeStage {
    text,         // the file text is not Base64
    length,       // too short for salt and IV, or the ciphertext is not whole blocks
    key,          // the key derivation failed
    decrypt,      // the padding does not check: other password or damaged file
    inner,        // the deciphered text is not UTF-8 Base64
    payloadUtf8,  // the payload is not UTF-8
};

std::string_view stageName(DecodeStage stage);

struct DecodedFile {
    std::optional<std::string> json;  // the JSON text, without byte-order mark
    DecodeStage failedStage = DecodeStage::text;
    std::string reason;  // set when json is empty
};

DecodedFile decodeSaveFile(std::string_view content, std::string_view password);
DecodedFile decodePlainFile(std::string_view content);

}  // namespace persistence
