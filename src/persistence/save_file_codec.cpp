/*
 * Turns a save's JSON text into the encoded or the plain file content and back. Encoding wraps
 * from the inside out: mark, Base64, cipher, salt and IV in front, Base64, mark. Decoding peels
 * the same layers in reverse and stops at the first that does not fit, giving the stage and a
 * reason. Both decoders end in one helper that drops the mark and checks the UTF-8. Nothing here
 * keeps state between calls or parses the JSON itself.
 */
#include "persistence/save_file_codec.h"

#include <algorithm>
#include <span>

#include "persistence/base64.h"
#include "persistence/rijndael256_cbc.h"
#include "persistence/utf8.h"
#include "platform/crypto.h"

namespace persistence {

namespace {

constexpr int keyIterations = 1000;
constexpr std::size_t headerSize = sizeof(Salt) + sizeof(InitialisationVector);

static_assert(sizeof(CipherKey) == Rijndael256::keySize);

// Only a view: the text must outlive the span.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string_view textOf(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

DecodedFile failed(DecodeStage stage, std::string reason) { return {std::nullopt, stage, std::move(reason)}; }

// On success the stage is just the field's default, text, so it means something only while json is
// empty.
DecodedFile payloadJson(std::string_view payload) {
    payload = withoutByteOrderMark(payload);
    if (!isValidUtf8(payload)) return failed(DecodeStage::payloadUtf8, "payload is not valid UTF-8");
    return {std::string(payload), DecodeStage::text, {}};
}

}  // namespace

std::optional<CipherInputs> freshCipherInputs() {
    CipherInputs inputs;
    // If either draw fails, both are given up, so no caller gets a salt or IV that was never
    // filled.
    if (!platform::crypto::secureRandom(inputs.salt) || !platform::crypto::secureRandom(inputs.iv)) return std::nullopt;
    return inputs;
}

std::optional<CipherKey> deriveCipherKey(std::string_view password, const Salt& salt) {
    CipherKey key{};
    if (!platform::crypto::pbkdf2HmacSha1(password, salt, keyIterations, key)) return std::nullopt;
    return key;
}

std::optional<std::string> encodeSaveFile(std::string_view json, std::string_view password,
                                          const CipherInputs& inputs) {
    const auto key = deriveCipherKey(password, inputs.salt);
    if (!key) return std::nullopt;
    return encodeSaveFileWithKey(json, *key, inputs);
}

std::string encodeSaveFileWithKey(std::string_view json, const CipherKey& key, const CipherInputs& inputs) {
    // The temporary from encodePlainFile lives until this statement ends, so the view of it still
    // holds while base64Encode reads it.
    const std::string innerText = base64Encode(bytesOf(encodePlainFile(json)));
    const Bytes encrypted = encryptCbc(Rijndael256(key), inputs.iv, bytesOf(innerText));

    Bytes blob;
    // The decoder finds salt, IV and ciphertext by fixed offsets, so this order and the sizes are
    // part of the file format.
    blob.reserve(headerSize + encrypted.size());
    blob.insert(blob.end(), inputs.salt.begin(), inputs.salt.end());
    blob.insert(blob.end(), inputs.iv.begin(), inputs.iv.end());
    blob.insert(blob.end(), encrypted.begin(), encrypted.end());
    return std::string(byteOrderMark) + base64Encode(blob);
}

std::string encodePlainFile(std::string_view json) { return std::string(byteOrderMark).append(json); }

std::string_view stageName(DecodeStage stage) {
    switch (stage) {
        case DecodeStage::text: return "text";
        case DecodeStage::length: return "length";
        case DecodeStage::key: return "key";
        case DecodeStage::decrypt: return "decrypt";
        case DecodeStage::inner: return "inner";
        case DecodeStage::payloadUtf8: return "payload-utf8";
    }
    return "text";
}

DecodedFile decodeSaveFile(std::string_view content, std::string_view password) {
    const auto blob = base64Decode(withoutByteOrderMark(content));
    if (!blob) return failed(DecodeStage::text, "file text is not Base64");
    // This check must come before the subtraction below, which is unsigned and would wrap. A blob
    // of 63 bytes stops here, one of 64 leaves no ciphertext and stops at the next check, and one
    // of 96 passes with a single block of 32.
    if (blob->size() < headerSize)
        return failed(DecodeStage::length, "decoded file is " + std::to_string(blob->size()) +
                                               " bytes, shorter than salt and IV (64)");
    const std::size_t cipherSize = blob->size() - headerSize;
    if (cipherSize == 0 || cipherSize % Rijndael256::blockSize != 0)
        return failed(DecodeStage::length,
                      "ciphertext is " + std::to_string(cipherSize) + " bytes, not a positive multiple of 32");

    Salt salt{};
    std::copy_n(blob->begin(), salt.size(), salt.begin());
    const auto key = deriveCipherKey(password, salt);
    if (!key) return failed(DecodeStage::key, "the cipher key cannot be derived");
    const std::span<const std::uint8_t> all(*blob);
    // The IV is bytes 32 to 63, right after the salt, and the ciphertext is everything from byte
    // 64 on.
    const auto plain = decryptCbc(Rijndael256(*key), all.subspan<sizeof(Salt), sizeof(InitialisationVector)>(),
                                  all.subspan(headerSize));
    if (!plain) return failed(DecodeStage::decrypt, "does not decrypt: bad padding (other password or damaged file)");

    // Padding that checks does not prove the password right, so the text must also be UTF-8 and
    // Base64 before it counts.
    const std::string_view innerText = textOf(*plain);
    if (!isValidUtf8(innerText))
        return failed(DecodeStage::inner, "deciphered text is not UTF-8 (other password or damaged file)");
    const auto payload = base64Decode(innerText);
    if (!payload) return failed(DecodeStage::inner, "deciphered text is not Base64 (other password or damaged file)");
    // payloadJson copies the text into its result, so nothing refers to the local payload
    // afterwards.
    return payloadJson(textOf(*payload));
}

DecodedFile decodePlainFile(std::string_view content) { return payloadJson(content); }

}  // namespace persistence
