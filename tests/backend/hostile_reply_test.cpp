// Replies shaped to hurt the client: trees nested far deeper than any reply needs, and bodies that
// never end. Each must be refused or bounded, never crash the client or grow it without end.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "engine/json_record.h"
#include "engine/web_request.h"
#include "fault_http_server.h"
#include "game/backend/APIManager.h"
#include "game/backend/AllCardData.h"
#include "game/backend/AllCardsManager.h"
#include "game/backend/AuthSession.h"
#include "game/backend/JsonValue.h"
#include "game/model/GameSettings.h"
#include "game/model/ServerStatics.h"
#include "test_pictures.h"

using namespace backendtest;
using game::AuthSession;
using game::JsonValue;

namespace {

std::string Nested(int depth, const std::string& inner = "1") {
    return std::string(static_cast<std::size_t>(depth), '[') + inner +
           std::string(static_cast<std::size_t>(depth), ']');
}

struct TokenRecord {
    std::string token;
    template <class V>
    void describe(V& v) {
        v.field("token", token);
    }
};

TEST(HostileReply, DeepNestingIsRefusedByEveryReaderAndShallowTreesStillRead) {
    const std::string deep = R"({"success":true,"token":)" + Nested(100000) + "}";
    EXPECT_FALSE(JsonValue::Parse(deep));
    EXPECT_FALSE(game::ReadAllCardData(deep).success);
    TokenRecord record;
    EXPECT_FALSE(engine::json::read(deep, record));

    // Brackets inside strings are text, not nesting; a tree at the bound reads, one past it not.
    const std::string inString = R"({"msg":")" + std::string(1000, '[') + R"("})";
    ASSERT_TRUE(JsonValue::Parse(inString));
    EXPECT_EQ((*JsonValue::Parse(inString))["msg"].Value().size(), 1000u);
    EXPECT_TRUE(JsonValue::Parse(R"({"a":)" + Nested(engine::json::kMaxDepth - 1) + "}"));
    EXPECT_FALSE(JsonValue::Parse(R"({"a":)" + Nested(engine::json::kMaxDepth) + "}"));
}

TEST(HostileReply, MembersAreViewsThatOutliveTheirParentAndSetNeverChangesACopy) {
    auto parsed = JsonValue::Parse(R"({"data":{"token":"t1","n":[1,2]},"message":"hi"})");
    ASSERT_TRUE(parsed);
    JsonValue data = (*parsed)["data"];
    JsonValue copy = *parsed;
    parsed.reset();
    EXPECT_EQ(data["token"].Value(), "t1");
    copy.Set("message", JsonValue::String("changed"));
    JsonValue member = data;
    member.Set("token", JsonValue::String("t2"));
    EXPECT_EQ(copy["message"].Value(), "changed");
    EXPECT_EQ(data["token"].Value(), "t1");
    EXPECT_EQ(member.ToString(), R"({"token":"t2","n":[1,2]})");
    EXPECT_EQ(copy.ToString(), R"({"data":{"token":"t1","n":[1,2]},"message":"changed"})");
    EXPECT_TRUE(JsonValue()["x"]["y"].IsNull());
}

TEST(HostileReply, ALongCardListGoesInInOneLinearPass) {
    // A look-up and a front insert per card made 150,000 cards take minutes; 60,000 take tens of
    // seconds that way under the sanitizers, and well under one in a linear pass. The last
    // thousand entries repeat earlier identifiers, which the catalogue skips.
    constexpr int kCards = 60000;
    std::string text = R"({"success":true,"data":{"cards":[)";
    for (int i = 0; i < kCards + 1000; ++i) {
        const int id = i % kCards;
        text += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(id) + R"(,"logo":"l)" +
                std::to_string(id) + R"("})";
    }
    text += "]}}";
    game::AllCardsManager cards;
    game::GameSettings settings;
    ASSERT_TRUE(cards.OnAllCardDataLoaded(game::ReadAllCardData(text), settings));
    ASSERT_EQ(cards.allCards.size(), static_cast<std::size_t>(kCards));
    ASSERT_EQ(cards.logos.size(), static_cast<std::size_t>(kCards));
    EXPECT_EQ(cards.allCards.front()->CARD_ID, kCards - 1);
    EXPECT_EQ(cards.allCards.back()->CARD_ID, 0);
    EXPECT_EQ(cards.logos.front(), "l" + std::to_string(kCards - 1));
    // A second load of the same list adds nothing and asks for no picture.
    ASSERT_TRUE(cards.OnAllCardDataLoaded(game::ReadAllCardData(text), settings));
    EXPECT_EQ(cards.allCards.size(), static_cast<std::size_t>(kCards));
    EXPECT_TRUE(cards.logos.empty());
}

class HostileServer : public ::testing::Test {
  protected:
    engine::Engine eng;
    engine::WebClient web{eng};
    FaultHttpServer server;

    void SetUp() override {
        game::ServerStatics::Configure(server.base() + "/v1/api/", server.base() + "/api/",
                                       server.base());
        AuthSession::ins().Reset();
    }
    void TearDown() override { AuthSession::ins().Reset(); }
};

TEST_F(HostileServer, SignInWhoseTokenIsNestedAHundredThousandDeepFailsCleanly) {
    server.route("/v1/api/userlogin",
                 FaultReply{200, R"({"success":true,"token":)" + Nested(100000) + "}"});
    AuthSession::ins().SetEmployeeId("E42");
    std::optional<bool> result;
    AuthSession::ins().SignIn([&](bool ok) { result = ok; });
    ASSERT_TRUE(pump_until(eng, [&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_FALSE(AuthSession::ins().HasToken());
}

TEST_F(HostileServer, RepliesThatNeverEndStopAtTheirBoundAndLetTheirBytesGo) {
    engine::WebSettings s;
    s.max_reply_bytes = 256 * 1024;
    s.max_picture_bytes = 1024 * 1024;
    web.set_settings(s);
    FaultReply endless{200, ""};
    endless.endless = true;
    server.route("/v1/api/leaderboard", endless);
    endless.content_type = "image/png";
    server.route("/media/huge.png", endless);

    struct Case {
        bool picture;
        std::size_t bound;
    };
    for (const Case& c : {Case{false, s.max_reply_bytes}, Case{true, s.max_picture_bytes}}) {
        const long long before = server.endless_bytes_sent();
        engine::WebRequest r = c.picture ? web.get_picture(server.base() + "/media/huge.png")
                                         : web.post_form(server.base() + "/v1/api/leaderboard", {});
        ASSERT_TRUE(pump_until(
            eng, [&] { return r.done(); }, 20))
            << c.picture;
        EXPECT_EQ(r.response().outcome, engine::WebOutcome::DataProcessingError);
        EXPECT_NE(r.response().error.find(std::to_string(c.bound)), std::string::npos)
            << r.response().error;
        EXPECT_TRUE(r.response().body.empty());
        EXPECT_FALSE(r.response().picture);
        // The client read about its bound, not the many megabytes a fast server could push.
        EXPECT_LT(server.endless_bytes_sent() - before,
                  static_cast<long long>(c.bound) + (8 << 20));
    }

    // A pipeline request over its bound reaches its caller as a failed reply.
    engine::Object* managers = eng.create("Managers");
    eng.begin_build();
    auto* api = managers->add<game::APIManager>();
    eng.end_build();
    std::optional<JsonValue> reply;
    api->ApiRequest(game::ApiRequestType::GetLeaderboard, [&](const JsonValue& r) { reply = r; });
    ASSERT_TRUE(pump_until(
        eng, [&] { return reply.has_value(); }, 20));
    EXPECT_FALSE((*reply)["success"].AsBool());
    EXPECT_FALSE((*reply)["error"].IsNull());
}

}  // namespace
