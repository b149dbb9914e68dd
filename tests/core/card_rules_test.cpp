// The card rules: text and display forms, the comparison rule, the enumerations' names.
#include <gtest/gtest.h>

#include "game/core/CardRules.h"
#include "game/core/MatchEnums.h"

namespace game {
namespace {

TEST(CardModel, TextFormIsGeneralDecimalWithSevenDigits) {
    struct Case {
        float value;
        const char* text;
    };
    // The inputs are floats, so 77.4f is stored as roughly 77.4000015 and 123456.7f as
    // 123456.703125. Rounding to seven significant digits drops that tail, and no trailing zeros
    // or point are left, so 8 gives "8" and not "8.00000".
    for (Case c : {Case{42500, "42500"}, Case{7.5f, "7.5"}, Case{77.4f, "77.4"},
                   Case{0.45f, "0.45"}, Case{8, "8"}, Case{123456.7f, "123456.7"}, Case{0, "0"}}) {
        EXPECT_EQ(TextForm(c.value), c.text) << c.value;
    }
}

TEST(CardModel, DisplayFormsOfEachAttribute) {
    EXPECT_EQ(DisplayForm(PRICE, "42500"), "\u00a342500");  // no group separators
    EXPECT_EQ(DisplayForm(MAX_RANGE, "420"), "420");
    // The digits after the point are read as minutes, not as a fraction of an hour: "7.5" becomes
    // 7h 5' and not 7h 30', just as "0.45" below becomes 45 minutes. A text without a point shows
    // hours only.
    EXPECT_EQ(DisplayForm(CHARGE_TIME, "7.5"), "7h 5'");
    EXPECT_EQ(DisplayForm(CHARGE_TIME, "8"), "8h");
    EXPECT_EQ(DisplayForm(CHARGE_TIME, "0.45"), "0h 45'");
    EXPECT_EQ(DisplayForm(BATTERY_CAPACITY, "77.4"), "77.4 kWh");
    EXPECT_EQ(DisplayForm(POWER, "320"), "320 hp");
    EXPECT_EQ(DisplayForm(BOOT_CAPACITY, "480"), "480 L");
}

TEST(CardModel, PriceAndChargeTimeAreLowerWinsTheRestHigherWins) {
    EXPECT_TRUE(kAttributeIsLower[PRICE]);
    EXPECT_TRUE(kAttributeIsLower[CHARGE_TIME]);
    for (int i : {MAX_RANGE, BATTERY_CAPACITY, POWER, BOOT_CAPACITY}) {
        EXPECT_FALSE(kAttributeIsLower[i]) << i;
    }
    EXPECT_EQ(kAttributeCaptions[CHARGE_TIME], "Charge time");
}

TEST(CardModel, ComparisonFollowsTheRuleAndEqualTextsDraw) {
    struct Case {
        const char* a;
        const char* b;
        bool isLower;
        RoundResult expected;
    };
    // The last case compares two different texts, "77.4" and "77.40", and still expects a draw, so
    // the comparison goes by number and not by characters. Swapping isLower turns the same kind of
    // pair from a win into a loss.
    for (Case c :
         {Case{"7.5", "7.5", true, RoundResult::DRAW}, Case{"7.5", "7.5", false, RoundResult::DRAW},
          Case{"30000", "42500", true, RoundResult::WIN},
          Case{"42500", "30000", true, RoundResult::LOSS},
          Case{"320", "290", false, RoundResult::WIN}, Case{"290", "320", false, RoundResult::LOSS},
          Case{"77.4", "77.40", false, RoundResult::DRAW}}) {
        RoundResult r = CompareAttribute(c.a, c.b, c.isLower);
        EXPECT_EQ(r, c.expected) << c.a << " vs " << c.b;
        // The other player's result is always the mirror.
        EXPECT_EQ(GetOpponentValue(r), CompareAttribute(c.b, c.a, c.isLower));
    }
}

TEST(CardModel, EnumerationNamesRoundTrip) {
    EXPECT_EQ(ToString(GAME::VARNHOLT), "VARNHOLT");
    EXPECT_EQ(ParseGame("DEALERSHIP"), GAME::DEALERSHIP);
    EXPECT_EQ(ParseGameType("MINI"), GAME_TYPE::MINI);
    // Parsing is case-sensitive, and an unknown name gives an empty optional instead of a default
    // value.
    EXPECT_FALSE(ParseGameType("mini").has_value());
    // The numeric values are pinned as well as the names, so reordering the enumerators fails
    // here.
    EXPECT_EQ(static_cast<int>(GAME::SOLO_PLAY), 1);
    EXPECT_EQ(static_cast<int>(RoundResult::DRAW), 2);
}

}  // namespace
}  // namespace game
