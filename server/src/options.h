#pragma once
// The command line of pfand-services: every limit is an option with a sane
// default (server/API.md, "Limits"; `pfand-services --help`).
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "redis_link.h"

namespace pfs {

struct Options {
    std::string host = "127.0.0.1";
    int port = 8080;  // 0: any free port (the first line of output names it)
    std::string tlsCert, tlsKey;
    std::set<std::string> corsOrigins;
    std::set<std::string> trustedProxies;  // their X-Forwarded-For names the client

    std::string store = "sqlite";  // or "redis"
    std::string database = "pfand-services.sqlite";
    RedisLink::Options redis;

    std::set<std::string> leaderboards;  // empty: any well-formed id
    std::set<std::string> achievements;

    std::size_t maxBodyBytes = 16384;
    std::size_t maxSaveBytes = 1 << 20;
    double ratePerPlayer = 5, burstPerPlayer = 30;
    double ratePerAddress = 50, burstPerAddress = 200;
    int maxConnections = 1024;
    int threads = 0;  // 0: one per allowed connection
    int tokenDays = 30;
    double pressesPerSecond = 20;

    bool printScoreBound = false;
};

// Parses argv; on a bad or unknown option, none with the reason in `error`
// ("--help" gives none with the usage in `error` and `help` set).
std::optional<Options> parseOptions(int argc, char** argv, std::string& error, bool& help);
std::string usage();

bool isLoopback(const std::string& host);

}  // namespace pfs
