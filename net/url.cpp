// Parsing ws:// and wss:// addresses (shared by the desktop's and the browser's links).
#include "net/link.h"

namespace net {

std::optional<Url> parseUrl(std::string_view url) {
    Url out;
    std::string_view rest;
    if (url.substr(0, 5) == "ws://") {
        rest = url.substr(5);
    } else if (url.substr(0, 6) == "wss://") {
        out.tls = true;
        rest = url.substr(6);
    } else {
        return std::nullopt;
    }
    const std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    out.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    const std::size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos && authority.find(']') == std::string_view::npos) {
        out.host = std::string(authority.substr(0, colon));
        out.port = std::string(authority.substr(colon + 1));
    } else {
        out.host = std::string(authority);
        out.port = out.tls ? "443" : "80";
    }
    if (out.host.size() > 2 && out.host.front() == '[' && out.host.back() == ']')
        out.host = out.host.substr(1, out.host.size() - 2);
    if (out.host.empty() || out.port.empty())
        return std::nullopt;
    return out;
}

}  // namespace net
