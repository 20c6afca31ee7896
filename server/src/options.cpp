/*
 * Turns the command line into an Options value, or into nullopt with a text in error. parseOptions
 * maps each option name to a setter that parses a value and stores it, walks the arguments once,
 * copies back the values held in locals, and reads the Redis password from the environment. Rules
 * that span several options come last, since options may appear in any order. A request for help
 * also returns nullopt, with the usage text in error, so the caller must look at help to tell it
 * from a failure.
 */
#include "options.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace pfs {
namespace {

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    // Empty parts are dropped, so "a,,b," gives a and b. Spaces are kept: "a, b" gives "a" and "
    // b".
    while (std::getline(in, part, ','))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

bool parseEndpoint(const std::string& text, Endpoint& out) {
    // The last colon separates the port, so a host may contain colons itself: "[::1]:6379" gives
    // the host "[::1]", brackets included, and port 6379.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    int port = 0;
    const char* begin = text.data() + colon + 1;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(begin, end, port);
    // "localhost:" fails here because from_chars finds no digits. The output is written only after
    // every check has passed.
    if (error != std::errc() || ptr != end || port <= 0 || port > 65535) return false;
    out = {text.substr(0, colon), port};
    return true;
}

// T is deduced from all three arguments, so the limits must have exactly the target's type. With
// an unsigned T, from_chars refuses "-1" instead of wrapping it to a huge number.
template <class T>
bool parseNumber(const std::string& text, T& out, T min, T max) {
    T value{};
    auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || ptr != text.data() + text.size() || value < min || value > max) return false;
    out = value;
    return true;
}

bool parseRate(const std::string& text, double& out) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Written as !(value >= 0) so that NaN is refused too, as it fails every comparison; the upper
    // limit refuses infinity. Empty text needs its own test, because strtod would leave end at the
    // terminating zero and return 0. "0.5" and "1e3" both pass.
    if (text.empty() || *end != '\0' || !(value >= 0) || value > 1e18) return false;
    out = value;
    return true;
}

}  // namespace

std::string usage() {
    // The defaults in brackets are plain text, not read from Options, so a default changed there
    // must be changed here as well.
    return R"(pfand-services [options]: the game's game-services server (server/API.md)

Serving:
  --host ADDR                 address to bind (127.0.0.1); plain HTTP only on loopback
  --port N                    port (8080); 0 takes a free one, named on the first line of output
  --tls-cert FILE --tls-key FILE   serve TLS with these PEM files (needed off loopback)
  --cors-origin ORIGIN[,..]   browser origins allowed to call the API
  --trusted-proxy ADDR[,..]   load balancers whose X-Forwarded-For names the client

Store:
  --store sqlite|redis        the store (sqlite)
  --db FILE                   the SQLite file (pfand-services.sqlite)
  --redis HOST:PORT           the Redis primary (127.0.0.1:6379)
  --redis-sentinels H:P[,..]  find the primary through these Sentinels
  --redis-master NAME         the Sentinels' name of the primary (pfand)
  --redis-shared N            connections shared by all requests, many at once on each (8)
  --redis-connections N       connections of a request's own, for transactions (128)
  --redis-wait-replicas N     replicas that must confirm a write before it is acknowledged (0)
  --redis-wait-timeout-ms N   how long to wait for them (1000)
  --redis-timeout-ms N        connect and command timeout (2000)
  (a Redis password comes from the environment variable PFAND_REDIS_PASSWORD)

Game:
  --leaderboards ID[,..]      the boards kept (default: any well-formed id)
  --achievements ID[,..]      the achievements known (default: any well-formed id)
  --max-presses-per-second R  how fast a person can press, for the score bound (20)
  --print-score-bound         print the score bound's values, read from the game's rules, and exit

Limits:
  --max-body-bytes N          request body (16384)
  --max-save-bytes N          cloud-save body (1048576)
  --rate-per-player R --burst-per-player B     requests per second per player (5, burst 30)
  --rate-per-address R --burst-per-address B   requests per second per address (50, burst 200)
  --max-connections N         open connections (1024); past it: 503
  --threads N                 request threads (one per allowed connection)
  --token-days N              sign-in token lifetime (30)
)";
}

bool isLoopback(const std::string& host) {
    return host == "localhost" || host == "::1" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

std::optional<Options> parseOptions(int argc, char** argv, std::string& error, bool& help) {
    Options o;
    help = false;
    using Setter = std::function<bool(const std::string&)>;
    // The setter keeps a reference to the set, which is valid because the setters are used only
    // while this call's Options lives. Repeating an option adds to the set instead of replacing
    // it, and an empty value adds nothing.
    auto list = [](std::set<std::string>& target) {
        return Setter([&target](const std::string& v) {
            for (const auto& part : splitList(v)) target.insert(part);
            return true;
        });
    };
    auto integer = [](auto& target, auto min, auto max) {
        return Setter([&target, min, max](const std::string& v) { return parseNumber(v, target, min, max); });
    };
    auto rate = [](double& target) { return Setter([&target](const std::string& v) { return parseRate(v, target); }); };
    // These locals start from the defaults, so copying them back after the loop leaves options
    // that were not given unchanged. The two timeouts are parsed as plain millisecond counts and
    // become durations again there.
    int redisConnections = o.redis.connections;
    int redisShared = o.redis.shared;
    int waitReplicas = o.redis.waitReplicas;
    int waitTimeout = static_cast<int>(o.redis.waitTimeout.count());
    int timeout = static_cast<int>(o.redis.timeout.count());
    std::size_t maxBody = o.maxBodyBytes, maxSave = o.maxSaveBytes;
    // Some setters store the value before they judge it. That does no harm, since a false result
    // makes parseOptions return nullopt and drop the half-filled Options.
    const std::map<std::string, Setter> valued{
        {"--host", [&](const std::string& v) { o.host = v; return !v.empty(); }},
        {"--port", integer(o.port, 0, 65535)},
        {"--tls-cert", [&](const std::string& v) { o.tlsCert = v; return true; }},
        {"--tls-key", [&](const std::string& v) { o.tlsKey = v; return true; }},
        {"--cors-origin", list(o.corsOrigins)},
        {"--trusted-proxy", list(o.trustedProxies)},
        {"--store", [&](const std::string& v) { o.store = v; return v == "sqlite" || v == "redis"; }},
        {"--db", [&](const std::string& v) { o.database = v; return !v.empty(); }},
        {"--redis", [&](const std::string& v) { return parseEndpoint(v, o.redis.primary); }},
        {"--redis-sentinels",
         [&](const std::string& v) {
             for (const auto& part : splitList(v)) {
                 Endpoint e;
                 if (!parseEndpoint(part, e)) return false;
                 o.redis.sentinels.push_back(e);
             }
             // A value such as "," splits into no parts at all, so without this test it would be
             // accepted without naming a Sentinel.
             return !o.redis.sentinels.empty();
         }},
        {"--redis-master", [&](const std::string& v) { o.redis.masterName = v; return !v.empty(); }},
        {"--redis-connections", integer(redisConnections, 1, 4096)},
        {"--redis-shared", integer(redisShared, 1, 256)},
        {"--redis-wait-replicas", integer(waitReplicas, 0, 16)},
        {"--redis-wait-timeout-ms", integer(waitTimeout, 1, 600000)},
        {"--redis-timeout-ms", integer(timeout, 1, 600000)},
        {"--leaderboards", list(o.leaderboards)},
        {"--achievements", list(o.achievements)},
        {"--max-presses-per-second", rate(o.pressesPerSecond)},
        {"--max-body-bytes", integer(maxBody, std::size_t{256}, std::size_t{1} << 26)},
        {"--max-save-bytes", integer(maxSave, std::size_t{256}, std::size_t{1} << 28)},
        {"--rate-per-player", rate(o.ratePerPlayer)},
        {"--burst-per-player", rate(o.burstPerPlayer)},
        {"--rate-per-address", rate(o.ratePerAddress)},
        {"--burst-per-address", rate(o.burstPerAddress)},
        {"--max-connections", integer(o.maxConnections, 1, 100000)},
        {"--threads", integer(o.threads, 0, 100000)},
        {"--token-days", integer(o.tokenDays, 1, 3650)},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            help = true;
            error = usage();
            return std::nullopt;
        }
        if (arg == "--print-score-bound") {
            // The loop goes on, so a --max-presses-per-second given later still counts, and the
            // checks after the loop still apply.
            o.printScoreBound = true;
            continue;
        }
        std::string name = arg, value;
        bool hasValue = false;
        // Only the first '=' splits, so "--db=a=b" names the file "a=b". hasValue is kept apart
        // from the text because "--tls-cert=" has a value, an empty one, and must not take the
        // next argument instead.
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        const auto it = valued.find(name);
        if (it == valued.end()) {
            error = "unknown option " + arg + " (--help lists them)";
            return std::nullopt;
        }
        if (!hasValue) {
            if (i + 1 >= argc) {
                error = name + " needs a value";
                return std::nullopt;
            }
            // Moving i on keeps the loop from reading the value as an option.
            value = argv[++i];
        }
        // Range failures surface here as well: "--port 70000" is above 65535 and ends in "bad
        // value for --port: 70000".
        if (!it->second(value)) {
            error = "bad value for " + name + ": " + value;
            return std::nullopt;
        }
    }
    o.redis.connections = redisConnections;
    o.redis.shared = redisShared;
    o.redis.waitReplicas = waitReplicas;
    o.redis.waitTimeout = std::chrono::milliseconds(waitTimeout);
    o.redis.timeout = std::chrono::milliseconds(timeout);
    o.maxBodyBytes = maxBody;
    o.maxSaveBytes = maxSave;
    if (const char* password = std::getenv("PFAND_REDIS_PASSWORD")) o.redis.password = password;
    // The two sides differ when exactly one of the files is given. Past this check, looking at
    // tlsCert alone tells whether TLS is on.
    if (o.tlsCert.empty() != o.tlsKey.empty()) {
        error = "--tls-cert and --tls-key go together";
        return std::nullopt;
    }
    if (o.tlsCert.empty() && !isLoopback(o.host)) {
        error = "plain HTTP is served only on loopback: give --tls-cert and --tls-key to bind " + o.host;
        return std::nullopt;
    }
    // Zero stands for one thread per allowed connection, as a kept-alive connection holds its
    // thread: "--threads 0 --max-connections 200" gives 200. This must follow the loop, when
    // maxConnections is final.
    if (o.threads == 0) o.threads = o.maxConnections;
    return o;
}

}  // namespace pfs
