// JSON records: exact key names, absent and null keys, wrong types, nesting, key order on write.
#include "engine/json_record.h"

#include <gtest/gtest.h>

#include "engine/log.h"

namespace {

using namespace engine;

struct Stat {
    std::string name;
    float value = 0;
    // One member list serves both directions: the visitor passed in either fills each field from
    // its key or writes it out. The order of the calls is the key order in the written text.
    template <class V>
    void describe(V& v) {
        v.field("name", name);
        v.field("value", value);
    }
};

struct Card {
    std::string CARD_NAME;
    int CARD_ID = 0;
    bool active = false;
    double price = 0;
    std::vector<Stat> stats;
    std::vector<std::string> tags;
    // Keeps a value of any shape as its compact JSON text instead of decoding it. Left empty, it
    // is written as null.
    json::Raw extra;
    template <class V>
    void describe(V& v) {
        v.field("CARD_NAME", CARD_NAME);
        v.field("CARD_ID", CARD_ID);
        v.field("active", active);
        v.field("price", price);
        v.field("stats", stats);
        v.field("tags", tags);
        v.field("extra", extra);
    }
};

class JsonRecordTest : public ::testing::Test {
  protected:
    std::vector<std::string> lines;
    LogSink old;
    void SetUp() override {
        // The sink collects every log line whatever its level, so the tests can count complaints.
        // Output to stderr is turned off meanwhile, and TearDown restores both because they are
        // global settings.
        old = set_log_sink([this](LogLevel, std::string_view t) { lines.emplace_back(t); });
        set_log_to_stderr(false);
    }
    void TearDown() override {
        set_log_sink(old);
        set_log_to_stderr(true);
    }
};

TEST_F(JsonRecordTest, FillsByExactKeyIgnoresUnknownAndLeavesAbsentEmpty) {
    Card c = json::read<Card>(
        R"({"CARD_NAME":"Volt","card_id":9,"CARD_ID":3,"unknown":{"x":1},
            "stats":[{"name":"range","value":412.5},{"name":"boot"}],"extra":{"k":[1,2]}})");
    EXPECT_EQ(c.CARD_NAME, "Volt");
    EXPECT_EQ(c.CARD_ID, 3);  // "card_id" is another key
    EXPECT_FALSE(c.active);
    ASSERT_EQ(c.stats.size(), 2u);
    EXPECT_FLOAT_EQ(c.stats[0].value, 412.5f);
    EXPECT_EQ(c.stats[1].name, "boot");
    // The second stat has no "value" key, so the member keeps its zero and nothing is logged: an
    // absent key is not an error.
    EXPECT_FLOAT_EQ(c.stats[1].value, 0);
    EXPECT_TRUE(c.tags.empty());
    EXPECT_EQ(c.extra.text, R"({"k":[1,2]})");
    EXPECT_TRUE(lines.empty());
}

TEST_F(JsonRecordTest, WrongTypesReadEmptyWithALogLineEach) {
    struct Case {
        const char* json;
        const char* key;
    };
    // Being a number is not enough for an int: 2.5 has a fraction and 1e12 exceeds 32 bits, so
    // both count as wrong types. The last two cases put the bad value inside an array, which still
    // gives one line naming the array's key.
    const Case cases[] = {
        {R"({"CARD_NAME":5})", "CARD_NAME"},    {R"({"CARD_ID":"3"})", "CARD_ID"},
        {R"({"CARD_ID":2.5})", "CARD_ID"},      {R"({"CARD_ID":1e12})", "CARD_ID"},
        {R"({"active":1})", "active"},          {R"({"price":"cheap"})", "price"},
        {R"({"stats":{"name":"x"}})", "stats"}, {R"({"stats":[5]})", "stats"},
        {R"({"tags":["a",7]})", "tags"},
    };
    for (const Case& k : cases) {
        lines.clear();
        Card c = json::read<Card>(k.json);
        EXPECT_EQ(lines.size(), 1u) << k.json;
        if (!lines.empty()) {
            EXPECT_NE(lines[0].find(k.key), std::string::npos) << lines[0];
        }
        EXPECT_EQ(c.CARD_NAME, "") << k.json;
        EXPECT_EQ(c.CARD_ID, 0) << k.json;
    }
    // A bad element is replaced by an empty one, not removed, so "b" stays at index 2.
    Card c = json::read<Card>(R"({"tags":["a",7,"b"]})");
    EXPECT_EQ(c.tags, (std::vector<std::string>{"a", "", "b"}));
}

TEST_F(JsonRecordTest, NullWholeFloatsAndBadTextNeverThrow) {
    // Null reads as empty without a log line, and 4.0 is accepted for an int because it has no
    // fraction.
    Card c = json::read<Card>(R"({"CARD_NAME":null,"CARD_ID":4.0,"price":7})");
    EXPECT_EQ(c.CARD_NAME, "");
    EXPECT_EQ(c.CARD_ID, 4);
    EXPECT_DOUBLE_EQ(c.price, 7);
    EXPECT_TRUE(lines.empty());
    // Besides broken text, this covers valid JSON whose top level is not an object, and a complete
    // object followed by extra characters.
    for (const char* bad : {"", "{", "[1,2]", "\"text\"", "{\"CARD_NAME\":\"x\"} trailing"}) {
        Card d;
        // A value set beforehand shows that a failed read resets the record instead of leaving old
        // data in it.
        d.CARD_ID = 9;
        EXPECT_FALSE(json::read(bad, d)) << bad;
        EXPECT_EQ(d.CARD_ID, 0) << bad;
    }
}

TEST_F(JsonRecordTest, WritesCompactJsonInDeclaredOrderAndReadsBack) {
    Card c;
    c.CARD_NAME = "Quote \" and \\ and \n é";
    c.CARD_ID = 12;
    c.active = true;
    c.price = 0.1;
    // The float is written as 0.1 and not as 0.10000000149, which is what widening it to double
    // first would give.
    c.stats = {{"range", 0.1f}};
    c.tags = {"x"};
    std::string text = json::write(c);
    EXPECT_EQ(text,
              R"({"CARD_NAME":"Quote \" and \\ and \n é","CARD_ID":12,"active":true,"price":0.1,)"
              R"("stats":[{"name":"range","value":0.1}],"tags":["x"],"extra":null})");
    Card back = json::read<Card>(text);
    EXPECT_EQ(back.CARD_NAME, c.CARD_NAME);
    // Comparing the texts covers all the fields at once, including those without a check of their
    // own.
    EXPECT_EQ(json::write(back), text);
}

}  // namespace
