// Signs in N players against a running pfand-services and writes their tokens,
// one a line, for the load script.
#include <sodium.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace {

// Two hex digits per byte, so a 32-byte key becomes 64 characters. sodium_bin2hex also writes a
// closing NUL, which is why the buffer is one longer and its last character is dropped.
std::string hex(const unsigned char* data, std::size_t size) {
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, size);
    out.pop_back();
    return out;
}

// Each call makes a fresh key pair, asks for a challenge, signs it and trades the signature for a
// token. A failed connection or an unexpected status at either request gives an empty string.
std::string signIn(httplib::Client& c) {
    unsigned char pk[32], sk[64];
    crypto_sign_keypair(pk, sk);
    const std::string key = hex(pk, sizeof pk);
    auto challenge = c.Post("/v1/session/challenge", nlohmann::json{{"public_key", key}}.dump(), "application/json");
    if (!challenge || challenge->status != 200) return "";
    const std::string ch = nlohmann::json::parse(challenge->body)["challenge"];
    // The signature covers these exact bytes, prefix included, so changing the text here alone
    // would make it fail verification.
    const std::string message = "pfand-services/v1 sign-in " + ch;
    unsigned char signature[64];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(), sk);
    auto session = c.Post("/v1/session",
                          nlohmann::json{{"public_key", key}, {"challenge", ch}, {"signature", hex(signature, 64)}}.dump(),
                          "application/json");
    if (!session || session->status != 201) return "";
    return nlohmann::json::parse(session->body)["token"];
}

}  // namespace

int main(int argc, char** argv) {
    // sodium_init returns 1 when already initialised, so only a negative result is a failure.
    if (argc != 5 || sodium_init() < 0) {
        std::cerr << "usage: pfand_bench_make_players HOST PORT COUNT TOKEN_FILE\n";
        return 2;
    }
    const std::string host = argv[1];
    const int port = std::stoi(argv[2]);
    const int count = std::stoi(argv[3]);
    constexpr int kThreads = 8;
    std::vector<std::vector<std::string>> tokens(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            httplib::Client c(host, port);
            c.set_tcp_nodelay(true);
            c.set_keep_alive(true);
            // Threads stride through the numbers without overlap: for COUNT 20, thread 3 makes 3,
            // 11 and 19.
            for (int i = t; i < count; i += kThreads) {
                std::string token = signIn(c);
                // Each thread appends only to its own list, so no lock is needed.
                if (!token.empty()) tokens[static_cast<std::size_t>(t)].push_back(token);
            }
        });
    for (auto& t : threads) t.join();
    std::ofstream out(argv[4]);
    int made = 0;
    for (const auto& list : tokens)
        for (const auto& token : list) out << token << "\n", ++made;
    std::cerr << "made " << made << " players\n";
    // A shortfall gives exit code 1, though the tokens obtained are still written.
    return made == count ? 0 : 1;
}
