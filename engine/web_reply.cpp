// The parts of the web client that do not depend on how transfers are moved: form encoding, the
// outcome names and the reply's header look-up (the desktop's curl client and the browser's fetch
// client share them).
#include "engine/web_request.h"

#include <algorithm>
#include <cctype>

#include "engine/math.h"

namespace engine {

std::string percent_encode(std::string_view text) {
    // Everything but the unreserved characters A-Z a-z 0-9 - . _ ~ is escaped, which is what both
    // a form value and a path segment need.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
            hex_digit(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string WebForm::encoded() const {
    std::string out;
    for (const auto& [name, value] : fields_) {
        if (!out.empty())
            out.push_back('&');
        out += percent_encode(name);
        out.push_back('=');
        out += percent_encode(value);
    }
    return out;
}

std::string_view to_string(WebOutcome o) {
    switch (o) {
        case WebOutcome::InProgress:
            return "InProgress";
        case WebOutcome::Success:
            return "Success";
        case WebOutcome::ConnectionError:
            return "ConnectionError";
        case WebOutcome::ProtocolError:
            return "ProtocolError";
        case WebOutcome::DataProcessingError:
            return "DataProcessingError";
    }
    return "?";
}

std::string WebResponse::header(std::string_view name) const {
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) ==
                          std::tolower(static_cast<unsigned char>(y));
               });
    };
    for (const auto& [n, v] : headers)
        if (same(n, name))
            return v;
    return {};
}

}  // namespace engine
