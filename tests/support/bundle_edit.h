#pragma once
// Save bundles edited as a careless editor would: a text replaced and the
// checksum made right again, so that the reader's other checks are reached.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <string_view>

namespace testing_support {

inline std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) text += {hex[digest[i] >> 4], hex[digest[i] & 0xF]};
    return text;
}

// The bundle with the first `from` replaced by `to`, with a checksum that fits.
inline std::string resealed(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    const auto sum = text.rfind("\"checksum\":");
    return text.substr(0, sum) + "\"checksum\":\"sha256:" + sha256Hex(text.substr(0, sum)) + "\"}\n";
}

}  // namespace testing_support
