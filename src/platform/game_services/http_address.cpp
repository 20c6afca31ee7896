/*
 * Turns the text of the server setting into scheme, host, port and path prefix, builds the origin
 * string for a client, and looks up response headers by name. parseServerAddress takes off the
 * scheme, then the path, then the port, and checks what is left as the host. The first check that
 * fails ends the parse with a problem text and no address, so a caller has to test address before
 * using it.
 */
#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

#include "platform/game_services/http_transport.h"

namespace platform {

namespace {
bool sameWithoutCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Only addresses that cannot leave the machine: a name such as
// "127.example.org" is looked up like any other and may point anywhere.
bool isLoopback(std::string_view host) {
    if (host == "localhost" || host == "[::1]") return true;
    in_addr v4{};
    return inet_pton(AF_INET, std::string(host).c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

bool hostCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
}
}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& h : headers)
        if (sameWithoutCase(h.name, name)) return h.value;
    return std::nullopt;
}

std::string ServerAddress::origin() const {
    // An IPv6 address goes in brackets, or its colons would read as the port's.
    const bool v6 = host.find(':') != std::string::npos;
    return scheme + "://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

ParsedAddress parseServerAddress(std::string_view url) {
    ParsedAddress parsed;
    const auto fail = [&](std::string problem) {
        parsed.problem = "game_services_url \"" + std::string(url) + "\": " + std::move(problem);
        return parsed;
    };
    ServerAddress address;
    std::string_view rest = url;
    if (rest.starts_with("https://")) address.scheme = "https", rest.remove_prefix(8);
    else if (rest.starts_with("http://")) address.scheme = "http", rest.remove_prefix(7);
    else return fail("not an http:// or https:// address");
    const auto slash = rest.find('/');
    std::string_view hostPort = rest.substr(0, slash);
    std::string_view path = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    while (path.ends_with('/')) path.remove_suffix(1);
    if (path.find_first_of("?#") != std::string_view::npos) return fail("an address of the server has no query");
    // The port follows the last colon outside brackets ([::1]:8080).
    const auto close = hostPort.rfind(']');
    const auto colon = hostPort.rfind(':');
    std::string_view host = hostPort;
    address.port = address.scheme == "https" ? 443 : 80;
    // In [::1] the last colon lies before the closing bracket, so the default port stays; in
    // [::1]:8080 it lies after it and 8080 is read.
    if (colon != std::string_view::npos && (close == std::string_view::npos || colon > close)) {
        host = hostPort.substr(0, colon);
        const std::string_view port = hostPort.substr(colon + 1);
        int value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        // from_chars stops at the first character that is no digit, so the end check refuses
        // "80x"; an empty port gives an error.
        if (error != std::errc() || end != port.data() + port.size() || value <= 0 || value > 65535)
            return fail("the port is not a number from 1 to 65535");
        address.port = value;
    }
    // An @ is not a host character, so a host with a user name in front is refused here.
    if (host.empty() || !std::all_of(host.begin(), host.end(), hostCharacter)) return fail("no host name");
    if (address.scheme == "http" && !isLoopback(host))
        return fail("plain http only to this machine (127.0.0.1, localhost); use https");
    // The host is kept without its brackets; origin() puts them back when it holds a colon.
    address.host = host.starts_with('[') && host.ends_with(']') ? std::string(host.substr(1, host.size() - 2)) : std::string(host);
    address.prefix = std::string(path);
    parsed.address = std::move(address);
    return parsed;
}

}  // namespace platform
