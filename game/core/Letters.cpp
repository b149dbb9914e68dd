// Decoding UTF-8 and the simple case mappings of the alphabets that names are written in.
#include "game/core/Letters.h"

#include <array>
#include <cstdint>

namespace game {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
    char32_t cp = kReplacement;
    std::size_t length = 1;
};

// One code point at pos; a malformed sequence (a stray continuation byte, a short or overlong
// sequence, a surrogate, a value above U+10FFFF) decodes as U+FFFD over its first byte.
Decoded Decode(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        cp = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        cp = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {};
    }
    if (pos + n > text.size())
        return {};
    for (std::size_t i = 1; i < n; ++i) {
        const unsigned char b = byte(i);
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF))
            return {};
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, n};
}

void Encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsCombiningMark(char32_t cp) {
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
           (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x20D0 && cp <= 0x20FF) ||
           (cp >= 0xFE20 && cp <= 0xFE2F);
}

// Capitals at a fixed distance from their small letters.
struct Shift {
    char32_t first, last;  // the capitals
    char32_t delta;        // small = capital + delta
};
constexpr std::array<Shift, 11> kShifts = {{
    {0x0041, 0x005A, 32},
    {0x00C0, 0x00D6, 32},
    {0x00D8, 0x00DE, 32},
    {0x0388, 0x038A, 37},
    {0x038E, 0x038F, 63},
    {0x0391, 0x03A1, 32},
    {0x03A3, 0x03AB, 32},
    {0x0400, 0x040F, 80},
    {0x0410, 0x042F, 32},
    {0x0531, 0x0556, 48},
    {0xFF21, 0xFF3A, 32},
}};

// Blocks where capital and small letter alternate; in kEvenCapitals the capital is the even one.
struct Alternating {
    char32_t first, last;
};
constexpr std::array<Alternating, 10> kEvenCapitals = {{
    {0x0100, 0x012F},
    {0x0132, 0x0137},
    {0x014A, 0x0177},
    {0x0200, 0x021F},
    {0x0222, 0x0233},
    {0x0460, 0x0481},
    {0x048A, 0x04BF},
    {0x04D0, 0x052F},
    {0x1E00, 0x1E95},
    {0x1EA0, 0x1EFF},
}};
constexpr std::array<Alternating, 3> kOddCapitals = {
    {{0x0139, 0x0148}, {0x0179, 0x017E}, {0x04C1, 0x04CE}}};

// Pairs outside any pattern: {capital, small}.
struct Pair {
    char32_t capital, small;
};
constexpr std::array<Pair, 4> kPairs = {
    {{0x0178, 0x00FF}, {0x0386, 0x03AC}, {0x038C, 0x03CC}, {0x04C0, 0x04CF}}};
// Small letters whose capital is shared with another small letter, one way only: dotless i,
// long s, final sigma, micro sign.
constexpr std::array<Pair, 4> kUpperOnly = {
    {{0x0049, 0x0131}, {0x0053, 0x017F}, {0x03A3, 0x03C2}, {0x039C, 0x00B5}}};
// The capital I with a dot, whose small letter is the plain i.
constexpr Pair kLowerOnly = {0x0130, 0x0069};

char32_t ToUpper(char32_t cp) {
    for (const Shift& s : kShifts) {
        if (cp >= s.first + s.delta && cp <= s.last + s.delta)
            return cp - s.delta;
    }
    for (const Alternating& a : kEvenCapitals) {
        if (cp >= a.first && cp <= a.last && cp % 2 == 1)
            return cp - 1;
    }
    for (const Alternating& a : kOddCapitals) {
        if (cp >= a.first && cp <= a.last && cp % 2 == 0)
            return cp - 1;
    }
    for (const auto& pairs : {kPairs, kUpperOnly}) {
        for (const Pair& p : pairs) {
            if (cp == p.small)
                return p.capital;
        }
    }
    return cp;
}

char32_t ToLower(char32_t cp) {
    for (const Shift& s : kShifts) {
        if (cp >= s.first && cp <= s.last)
            return cp + s.delta;
    }
    for (const Alternating& a : kEvenCapitals) {
        if (cp >= a.first && cp <= a.last && cp % 2 == 0)
            return cp + 1;
    }
    for (const Alternating& a : kOddCapitals) {
        if (cp >= a.first && cp <= a.last && cp % 2 == 1)
            return cp + 1;
    }
    for (const Pair& p : kPairs) {
        if (cp == p.capital)
            return p.small;
    }
    return cp == kLowerOnly.capital ? kLowerOnly.small : cp;
}

template <typename Map>
std::string Mapped(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const Decoded d = Decode(text, pos);
        Encode(map(d.cp), out);
        pos += d.length;
    }
    return out;
}

}  // namespace

std::string FirstLetter(std::string_view text) {
    std::string out;
    if (text.empty())
        return out;
    Decoded d = Decode(text, 0);
    Encode(d.cp, out);
    for (std::size_t pos = d.length; pos < text.size(); pos += d.length) {
        d = Decode(text, pos);
        if (!IsCombiningMark(d.cp))
            break;
        Encode(d.cp, out);
    }
    return out;
}

std::string UpperCase(std::string_view text) {
    return Mapped(text, [](char32_t cp) { return ToUpper(cp); });
}

std::string LowerCase(std::string_view text) {
    return Mapped(text, [](char32_t cp) { return ToLower(cp); });
}

std::string PlateName(std::string_view organisation, const std::vector<std::string>& words) {
    std::string first, second;
    if (words.size() >= 3) {
        first = words[1];
        second = words[2];
    } else {
        first = words.empty() ? "" : words[0];
        second = words.size() > 1 ? words[1] : "";
    }
    std::string out(organisation);
    out.append("\n <b>").append(first);
    // A one-word name has no initial to add; the text stays the first word alone.
    if (!second.empty()) {
        out.append(" ").append(FirstLetter(second));
    }
    return out;
}

}  // namespace game
