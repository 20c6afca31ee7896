// Any bytes as a save file: decoding must fail cleanly or give UTF-8 JSON text that
// the reader then handles, never crash. Base64 that decodes must encode back to a
// text that decodes to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "persistence/base64.h"
#include "persistence/json_reader.h"
#include "persistence/save_file_codec.h"
#include "persistence/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);

    for (const auto& decoded : {persistence::decodeSaveFile(content, "Pfand12345"), persistence::decodePlainFile(content)}) {
        if (decoded.json) {
            if (!persistence::isValidUtf8(*decoded.json)) __builtin_trap();
            (void)persistence::readJsonAs<std::optional<std::string>>(*decoded.json);
        } else if (decoded.reason.empty()) {
            __builtin_trap();
        }
    }

    if (const auto bytes = persistence::base64Decode(content)) {
        const auto again = persistence::base64Decode(persistence::base64Encode(*bytes));
        if (!again || *again != *bytes) __builtin_trap();
    }
    return 0;
}
