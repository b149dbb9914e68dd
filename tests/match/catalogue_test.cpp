// The card-list reply reader, the catalogue's order and de-duplication, and the match settings.
#include <gtest/gtest.h>

#include <set>

#include "game/backend/AllCardsManager.h"
#include "game/model/GameSettings.h"

namespace game {
namespace {

// Replies are built as text, turned into a struct by ReadAllCardData and handed to
// OnAllCardDataLoaded, which fills the catalogue and the match settings. The reader returns a
// struct even for broken text, and the loader then decides whether the cards are taken. Reply
// wraps a card list and optional settings, and CardJson makes one card. The last tests skip the
// replies and load GameSettings from TOML text or files.
std::string Reply(const std::string& cards, const std::string& settings, bool success = true) {
    return std::string("{\"success\":") + (success ? "true" : "false") +
           ",\"message\":\"\",\"data\":{\"cards\":[" + cards + "]" +
           (settings.empty() ? "" : ",\"global_game_setting\":" + settings) + "}}";
}

// The name goes into the JSON unescaped, so it must hold no quote or backslash. It also makes the
// picture paths distinct, such as /l/A and /c/A.
std::string CardJson(int id, const std::string& name) {
    return "{\"id\":" + std::to_string(id) + ",\"name\":\"" + name +
           "\",\"start_price\":30000,\"maximum_range\":300,\"charging_time\":7.5,"
           "\"battery_capacity\":60.5,\"boot_capacity\":400,\"power\":200,"
           "\"logo\":\"/l/" +
           name + "\",\"image\":\"/c/" + name + "\",\"Brnad\":\"X\"}";
}

std::vector<std::string> Names(const AllCardsManager& m) {
    std::vector<std::string> out;
    for (const CardPtr& c : m.allCards) {
        out.push_back(c->CARD_NAME);
    }
    return out;
}

TEST(Catalogue, ConvertToSecondsReadsMinutesPointSeconds) {
    struct Case {
        const char* text;
        std::optional<int> seconds;
    };
    // The part after the point is a whole number of seconds, not a fraction: "5.30" is 5 * 60 + 30
    // = 330 and "1.5" is 65. Without a point the text is minutes, a second point ends the reading
    // ("1.2.9" gives 62), and a part that is not a number gives no value.
    for (Case c : {Case{"5.30", 330}, Case{"0.45", 45}, Case{"1.5", 65}, Case{"2.00", 120},
                   Case{"  3.07 ", 187}, Case{"4", 240}, Case{"1.2.9", 62}, Case{"", std::nullopt},
                   Case{"a.10", std::nullopt}, Case{"1.x", std::nullopt}}) {
        EXPECT_EQ(AllCardsManager::ConvertToSeconds(c.text), c.seconds) << c.text;
    }
}

TEST(Catalogue, CardsEnterInReverseReplyOrderAndDuplicatesAreSkipped) {
    AllCardsManager m;
    GameSettings s;
    ASSERT_TRUE(m.OnAllCardDataLoaded(
        ReadAllCardData(Reply(CardJson(1, "A") + "," + CardJson(2, "B") + "," + CardJson(3, "C") +
                                  "," + CardJson(1, "A2"),
                              "")),
        s));
    // Each new card goes in front, so A, B, C ends as C, B, A. The identifier decides what a
    // duplicate is: A2 repeats 1 and is dropped despite its different name.
    EXPECT_EQ(Names(m), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(m.logos, (std::vector<std::string>{"/l/C", "/l/B", "/l/A"}));

    // A second load adds only the new card, in front, and only its pictures are to be fetched.
    ASSERT_TRUE(m.OnAllCardDataLoaded(
        ReadAllCardData(Reply(CardJson(1, "A") + "," + CardJson(4, "D"), "")), s));
    EXPECT_EQ(Names(m), (std::vector<std::string>{"D", "C", "B", "A"}));
    EXPECT_EQ(m.cars, (std::vector<std::string>{"/c/D"}));
    // An unknown identifier gives null, which is why the next lookup is asserted before it is
    // dereferenced.
    EXPECT_EQ(m.GetCardById(9), nullptr);
    ASSERT_NE(m.GetCardById(2), nullptr);
    EXPECT_FLOAT_EQ(m.GetCardById(2)->BATTERY_CAPACITY, 60.5f);
}

TEST(Catalogue, SettingsAreTakenEvenFromAFailedReply) {
    AllCardsManager m;
    GameSettings s;
    std::string settings = R"({"game_timer":"5.30","round_timer":"0.45","classic":12,"mini":3})";
    // The failed reply lists a card, and that card must be ignored while the four settings beside
    // it are applied.
    EXPECT_FALSE(
        m.OnAllCardDataLoaded(ReadAllCardData(Reply(CardJson(1, "A"), settings, false)), s));
    EXPECT_TRUE(m.allCards.empty());
    EXPECT_FLOAT_EQ(s.gameTimer, 330);
    EXPECT_FLOAT_EQ(s.roundTimer, 45);
    EXPECT_EQ(s.classicCardCount, 12);
    EXPECT_EQ(s.miniCardCount, 3);
}

TEST(Catalogue, BrokenRepliesNeverThrowAndKeepTheSettings) {
    AllCardsManager m;
    GameSettings s;
    for (const char* text : {"", "not json", "[1,2]", R"({"success":"yes"})",
                             R"({"success":true,"data":{"cards":7,"global_game_setting":)"
                             R"({"game_timer":5,"classic":"many"}}})"}) {
        // The return value is left unchecked because the cases differ: the last one reports
        // success but has a number for its cards. What counts is that nothing throws and the
        // defaults of 30 and 15 stay.
        m.OnAllCardDataLoaded(ReadAllCardData(text), s);
    }
    EXPECT_TRUE(m.allCards.empty());
    EXPECT_FLOAT_EQ(s.gameTimer, 30);
    EXPECT_EQ(s.classicCardCount, 15);

    // A card whose value has the wrong type keeps the rest of its fields.
    AllCardData r =
        ReadAllCardData(Reply(R"({"id":5,"name":"Z","power":"lots","maximum_range":250.5})", ""));
    ASSERT_EQ(r.data.cards.size(), 1u);
    EXPECT_EQ(r.data.cards[0].name, "Z");
    EXPECT_EQ(r.data.cards[0].power, 0);
    // A fractional number does not fit this integer field and gives 0; it is not cut to 250.
    EXPECT_EQ(r.data.cards[0].maximum_range, 0);
}

TEST(Catalogue, ShippedFixtureHoldsThirtyDistinctPlausibleCars) {
    AllCardsManager m;
    GameSettings s;
    std::string error;
    ASSERT_TRUE(m.LoadFromFile(DUELVANE_SOURCE_DIR "/assets/catalogue/cards.json", s, &error))
        << error;
    ASSERT_GE(m.allCards.size(), 30u);
    std::set<int> ids;
    for (const CardPtr& c : m.allCards) {
        ids.insert(c->CARD_ID);
        // These bounds are loose on purpose: they catch a value that was not read and stayed 0,
        // not a small change to the data.
        EXPECT_GT(c->PRICE, 10000) << c->CARD_NAME;
        EXPECT_GT(c->MAX_RANGE, 100) << c->CARD_NAME;
        EXPECT_GT(c->BATTERY_CAPACITY, 20) << c->CARD_NAME;
        EXPECT_FALSE(c->CARD_NAME.empty());
    }
    // A set drops repeats, so equal sizes prove that the identifiers are distinct.
    EXPECT_EQ(ids.size(), m.allCards.size());
    EXPECT_FLOAT_EQ(s.gameTimer, 300);
    EXPECT_FLOAT_EQ(s.roundTimer, 30);
    // A missing catalogue is a failure, whereas a missing settings file further down is accepted
    // and leaves the defaults.
    EXPECT_FALSE(m.LoadFromFile("/nonexistent/cards.json", s, &error));
}

TEST(Settings, MatchTableOverridesDefaultsAndRejectsBadValues) {
    GameSettings s;
    EXPECT_FLOAT_EQ(s.PlayerRoomWaitTime, 60);
    EXPECT_FLOAT_EQ(s.pauseAfterResult, 2);
    std::string error;
    // The [server] table is passed over without error, and a [match] key that is absent keeps its
    // value, as clasicWinScore does with 75.
    ASSERT_TRUE(
        s.LoadFromText("[server]\nport = 1\n[match]\npauseAfterResult = 1.5\n"
                       "miniWinScore = 30\n",
                       &error))
        << error;
    EXPECT_FLOAT_EQ(s.pauseAfterResult, 1.5f);
    EXPECT_EQ(s.miniWinScore, 30);
    EXPECT_EQ(s.clasicWinScore, 75);

    EXPECT_FALSE(s.LoadFromText("[match]\nroundTimer = \"ten\"\n", &error));
    // The message has to name the key, so that a user can find the bad entry.
    EXPECT_NE(error.find("roundTimer"), std::string::npos);
    EXPECT_FALSE(s.LoadFromText("[match]\nclassicCardCount = -3\n", &error));
    EXPECT_FALSE(s.LoadFromText("[match\n", &error));
    // The rejected -3 must not have been stored on the way to the error.
    EXPECT_EQ(s.classicCardCount, 15);
    EXPECT_TRUE(s.LoadFromFile("/nonexistent/duelvane.toml", &error));
}

TEST(Settings, ShippedFileParses) {
    GameSettings s;
    std::string error;
    ASSERT_TRUE(s.LoadFromFile(DUELVANE_SOURCE_DIR "/duelvane.toml", &error)) << error;
    EXPECT_FLOAT_EQ(s.PlayerRoomWaitTime, 60);
}

}  // namespace
}  // namespace game
