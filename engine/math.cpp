// Colour parsing and formatting.
#include "engine/math.h"

#include <cstdio>

namespace engine {

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<Color> parse_html_color(std::string_view text) {
    if (text.size() != 7 && text.size() != 9)
        return std::nullopt;
    if (text[0] != '#')
        return std::nullopt;
    // Alpha starts at 255, so a six-digit colour comes out opaque.
    int v[4] = {0, 0, 0, 255};
    for (std::size_t i = 1, k = 0; i < text.size(); i += 2, ++k) {
        int hi = hex_digit(text[i]), lo = hex_digit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // For "80" this is 8 * 16 + 0 = 128.
        v[k] = hi * 16 + lo;
    }
    return Color::rgba8(v[0], v[1], v[2], v[3]);
}

std::string to_html_color(const Color& c) {
    auto byte = [](float f) {
        // Adding 0.5 rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128, written as 80.
        int v = static_cast<int>(f * 255.0f + 0.5f);
        return v < 0 ? 0 : v > 255 ? 255 : v;
    };
    // Seven characters and the closing zero; the clamp in byte keeps each component to two digits.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
    return buf;
}

}  // namespace engine
