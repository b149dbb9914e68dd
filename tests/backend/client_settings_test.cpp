// The [client] table of duelvane.toml: values read over the defaults, bad values refused.
#include <gtest/gtest.h>

#include "game/backend/ClientBackend.h"

namespace {

// Feeds small TOML texts to BackendSettings and checks which fields change, which keep their
// defaults and which texts are refused with a telling error.
TEST(ClientSettings, ClientTableOverridesTheDefaultsAndRefusesBadValues) {
    game::BackendSettings s;
    std::string error;
    ASSERT_TRUE(s.LoadFromText(R"(
[client]
api_base = "https://games.example/v1/api/"
ca_file = "/etc/duelvane/ca.pem"
connect_timeout = 4
max_reply_kb = 64
[server]
port = 1
)",
                               &error))
        << error;
    EXPECT_EQ(s.apiBase, "https://games.example/v1/api/");
    EXPECT_EQ(s.caFile, "/etc/duelvane/ca.pem");
    EXPECT_EQ(s.connectTimeoutSeconds, 4);
    EXPECT_EQ(s.operatorApi, game::BackendSettings().operatorApi);
    // Pinned as a literal, so changing this default fails here; the neighbouring checks compare
    // with a fresh object and follow the default.
    EXPECT_EQ(s.lowSpeedSeconds, 30);
    EXPECT_EQ(s.maxReplyKb, 64);
    EXPECT_EQ(s.maxPictureKb, game::BackendSettings().maxPictureKb);

    // Pairs a bad text with a word its error must contain: the offending key, or "parse" for the
    // unclosed table header.
    struct Case {
        const char* text;
        const char* key;
    };
    for (const Case& c :
         {Case{"[client]\napi_base = 3\n", "api_base"},
          Case{"[client]\nlow_speed_time = 0\n", "low_speed_time"},
          Case{"[client]\nconnect_timeout = \"ten\"\n", "connect_timeout"},
          Case{"[client]\nmax_picture_kb = -1\n", "max_picture_kb"}, Case{"[client\n", "parse"}}) {
        game::BackendSettings bad;
        // Cleared so that text left by an earlier case cannot satisfy the search below.
        error.clear();
        EXPECT_FALSE(bad.LoadFromText(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.key), std::string::npos) << error;
    }
    // No file and no table keep every default.
    game::BackendSettings none;
    EXPECT_TRUE(none.LoadFromFile("/nonexistent/duelvane.toml", &error));
    EXPECT_TRUE(none.LoadFromText("[match]\ngameTimer = 3.0\n", &error));
    EXPECT_EQ(none.apiBase, game::BackendSettings().apiBase);
}

}  // namespace
