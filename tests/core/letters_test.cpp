// Letters of UTF-8 text: the first letter of a name and its case changed, letter by letter.
#include <gtest/gtest.h>

#include <string>

#include "game/core/Letters.h"

namespace {

TEST(Letters, TheFirstLetterIsAWholeCodePointWithItsMarks) {
    struct Case {
        std::string text, first;
    };
    const Case cases[] = {
        {"Mara", "M"},
        {"\u00c5sa", "\u00c5"},  // a two-byte letter
        {"\u00d6berg", "\u00d6"},
        {"\u4e2d\u6587", "\u4e2d"},     // three bytes
        {"\U0001F600x", "\U0001F600"},  // four bytes
        {"A\u030asa", "A\u030a"},       // a letter and its combining ring
        {"\xc3", "\ufffd"},             // a sequence cut short
        {"\xff"
         "abc",
         "\ufffd"},                   // a byte that starts nothing
        {"\xe0\x80\x80x", "\ufffd"},  // an overlong form
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(game::FirstLetter(c.text), c.first);
    }
}

TEST(Letters, CaseChangesLetterByLetter) {
    struct Case {
        std::string text, upper, lower;
    };
    const Case cases[] = {
        {"M\u00fcller Autohaus", "M\u00dcLLER AUTOHAUS", "m\u00fcller autohaus"},
        {"\u00c5sa \u00d6berg", "\u00c5SA \u00d6BERG", "\u00e5sa \u00f6berg"},
        {"\u0141ukasz \u017b\u00f3\u0142w", "\u0141UKASZ \u017b\u00d3\u0141W",
         "\u0142ukasz \u017c\u00f3\u0142w"},
        {"\u0160koda \u010cech", "\u0160KODA \u010cECH", "\u0161koda \u010dech"},
        {"\u0218tefan \u021a", "\u0218TEFAN \u021a", "\u0219tefan \u021b"},
        {"Stra\u00dfe", "STRA\u00dfE", "stra\u00dfe"},  // sharp s has no one-letter capital
        {"\u00ffv", "\u0178V", "\u00ffv"},
        {"\u03c3\u03bf\u03c6\u03af\u03b1\u03c2", "\u03a3\u039f\u03a6\u038a\u0391\u03a3",
         "\u03c3\u03bf\u03c6\u03af\u03b1\u03c2"},
        {"\u042e\u043b\u0438\u044f \u0401", "\u042e\u041b\u0418\u042f \u0401",
         "\u044e\u043b\u0438\u044f \u0451"},
        {"Nguy\u1ec5n", "NGUY\u1ec4N", "nguy\u1ec5n"},
        {"\u0130stanbul \u0131", "\u0130STANBUL I", "istanbul \u0131"},
        {"A1 \u4e2d!", "A1 \u4e2d!", "a1 \u4e2d!"},
        {"a\xff"
         "b",
         "A\ufffd"
         "B",
         "a\ufffd"
         "b"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(game::UpperCase(c.text), c.upper);
        EXPECT_EQ(game::LowerCase(c.text), c.lower);
    }
}

}  // namespace
