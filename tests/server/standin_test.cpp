// operator-standin: the employee record and the brand list in the shapes the game reads, and the
// web pages the game opens.
#include "http_client.h"
#include "server_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

class Standin : public ::testing::Test {
  protected:
    testkit::TempDir dir;
    testkit::ServerProcess standin{
        DUELVANE_STANDIN_BIN,
        {"--port", "0", "--directory", DUELVANE_ASSETS_DIR "/operator/directory.json", "--logos",
         DUELVANE_ASSETS_DIR "/logos"},
        dir.path()};
    // EXPECT is used because ASSERT needs a function that returns void. The status must be 200 for
    // unknown employees as well, since the test below asks for them through this method.
    Json detail(const std::string& id) {
        const auto reply = testkit::get(standin.baseUrl() + "/api/game/employee/detail/" + id);
        EXPECT_EQ(reply.status, 200);
        return Json::parse(reply.body);
    }
};

TEST_F(Standin, EmployeeRecordHasEveryKeyTheGameReads) {
    const Json reply = detail("E1015");
    EXPECT_EQ(reply["error"], false);
    EXPECT_TRUE(reply["code"].is_number_integer());
    EXPECT_TRUE(reply["message"].is_string());
    // d refers into reply, so reply has to stay alive while d is used. Most fields are checked for
    // their type alone, which leaves the values in the directory file free to change.
    const Json& d = reply["data"];
    EXPECT_TRUE(d["id"].is_number_integer());
    EXPECT_EQ(d["emp_code"], "E1015");
    EXPECT_TRUE(d["created_at_formatted"].is_string());
    EXPECT_EQ(d["user_profile"]["screen_name"], "Samir Al Haddad")
        << "one employee has a name of three words";
    EXPECT_TRUE(d["user_profile"]["profile_image_url"].is_string());
    EXPECT_TRUE(d["organization"]["title"].is_string());
    EXPECT_TRUE(d["job_role"]["title"].is_string());
    EXPECT_TRUE(d["Dealership"]["dealer_id"].is_number_integer());
    EXPECT_TRUE(d["Dealership"]["dealer"]["id"].is_number_integer());
    EXPECT_TRUE(d["Dealership"]["dealer"]["uno"].is_string());
    EXPECT_TRUE(d["Dealership"]["dealer"]["business_name"].is_string());
    EXPECT_FALSE(d["Dealership"]["brands"].empty());
    EXPECT_EQ(detail(std::to_string(d["id"].get<int>()))["data"]["emp_code"], "E1015")
        << "the numeric id works too";

    // An employee code that does not exist, a path that ends at the slash, and ".." in percent
    // encoding.
    for (const std::string unknown : {"E9999", "", "%2E%2E"}) {
        const Json none = detail(unknown);
        EXPECT_EQ(none["data"]["emp_code"], "") << unknown;
        EXPECT_TRUE(none["data"]["Dealership"]["dealer"]["uno"].is_string())
            << "the same shape, empty";
    }
}

TEST_F(Standin, BrandListPointsAtLogosItServes) {
    const auto reply = testkit::get(standin.baseUrl() + "/api/admin/brand/list");
    ASSERT_EQ(reply.status, 200);
    const Json list = Json::parse(reply.body);
    // Without this minimum an empty list would skip the loop and pass.
    ASSERT_GE(list["data"].size(), 3u);
    for (const auto& brand : list["data"]) {
        EXPECT_TRUE(brand["id"].is_number_integer());
        EXPECT_TRUE(brand["title"].is_string());
        EXPECT_TRUE(brand["uid"].is_string());
        const auto logo = testkit::get(brand["logo_url"].get<std::string>());
        EXPECT_EQ(logo.status, 200) << brand.dump();
        // A PNG file starts with one non-text byte followed by the letters PNG, hence the offset
        // of 1.
        EXPECT_EQ(logo.body.substr(1, 3), "PNG");
    }
    EXPECT_EQ(standin.stop(), 0) << "SIGTERM stops it cleanly";
}

TEST_F(Standin, ServesAPageAtEachAddressTheGameOpens) {
    struct Page {
        const char* path;
        const char* heading;
        const char* section;  // the fragment the game opens it at, when it has one
    };
    for (const Page& p : {Page{"/page/detail/Marlquin-how-to-play", "How to play", ""},
                          Page{"/page/detail/Marlquin-how-to-play", "How to play", "tips"},
                          Page{"/page/detail/Marlquin-privacypolicy", "Privacy policy", ""},
                          Page{"/page/detail/Duelvane-game-info", "About Duelvane", ""}}) {
        const auto reply = testkit::get(standin.baseUrl() + p.path);
        EXPECT_EQ(reply.status, 200) << p.path;
        EXPECT_NE(reply.body.find(std::string("<h1>") + p.heading), std::string::npos) << p.path;
        if (*p.section) {
            EXPECT_NE(reply.body.find(std::string("id=\"") + p.section + "\""), std::string::npos)
                << p.path << "#" << p.section;
        }
    }
    EXPECT_EQ(testkit::get(standin.baseUrl() + "/page/detail/Nothing-here").status, 404);
}

}  // namespace
