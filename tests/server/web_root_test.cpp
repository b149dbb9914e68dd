// The browser build served by duelvane-server at /play/ (--web-root), and the operator's two
// look-ups relayed on the same origin: a real server and stand-in on loopback.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "http_client.h"
#include "server_process.h"

namespace {

class WebRoot : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto web = dir.path() / "web";
        std::filesystem::create_directories(web / "assets" / "fonts");
        index = "<!doctype html><title>Duelvane</title>" + std::string(2000, ' ') + "\n";
        module = std::string("\0asm\x01\0\0\0", 8) + std::string(5000, 'm');
        std::ofstream(web / "index.html", std::ios::binary) << index;
        std::ofstream(web / "duelvane.wasm", std::ios::binary) << module;
        std::ofstream(web / "duelvane.js", std::ios::binary) << "var Module;";
        std::ofstream(web / "assets" / "fonts" / "a.ttf", std::ios::binary) << "font";
        // A file outside the root, and a link to it from inside: never served.
        std::ofstream(dir.path() / "secret.txt") << "hidden-bytes-4242";
        std::filesystem::create_symlink(dir.path() / "secret.txt", web / "leak.txt");
        standin = std::make_unique<testkit::ServerProcess>(
            DUELVANE_STANDIN_BIN,
            std::vector<std::string>{"--port", "0", "--directory",
                                     DUELVANE_ASSETS_DIR "/operator/directory.json"},
            dir.path());
        server = std::make_unique<testkit::ServerProcess>(
            DUELVANE_SERVER_BIN,
            std::vector<std::string>{"--port", "0", "--data", (dir.path() / "data").string(),
                                     "--assets", DUELVANE_ASSETS_DIR, "--operator-api",
                                     standin->baseUrl() + "/api/", "--web-root", web.string()},
            dir.path(), std::vector<std::string>{"DUELVANE_TOKEN_SECRET=" + std::string(40, 's')});
    }

    testkit::TempDir dir;
    std::string index, module;
    std::unique_ptr<testkit::ServerProcess> standin, server;
};

TEST_F(WebRoot, FilesComeWithTheirTypesGzipWhenAskedAndNotModifiedByTheirTag) {
    struct Case {
        const char* path;
        long status;
        const char* type;  // the start of the Content-Type
        const std::string* body;
    };
    const Case cases[] = {
        {"/play/", 200, "text/html", &index},
        {"/play/index.html", 200, "text/html", &index},
        {"/play/duelvane.wasm", 200, "application/wasm", &module},
        {"/play/duelvane.js", 200, "text/javascript", nullptr},
        {"/play/assets/fonts/a.ttf", 200, "font/ttf", nullptr},
        {"/play/missing.js", 404, "text/plain", nullptr},
        {"/play/../secret.txt", 404, "", nullptr},
        {"/play/%2e%2e/secret.txt", 404, "", nullptr},
        {"/play/leak.txt", 404, "text/plain", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto plain = testkit::get(server->baseUrl() + c.path);
        EXPECT_EQ(plain.status, c.status);
        EXPECT_EQ(testkit::header(plain, "content-type").rfind(c.type, 0), 0u)
            << testkit::header(plain, "content-type");
        EXPECT_EQ(plain.body.find("hidden-bytes-4242"), std::string::npos);
        if (c.status != 200)
            continue;
        if (c.body) {
            EXPECT_EQ(plain.body, *c.body);
        }
        EXPECT_EQ(testkit::header(plain, "content-encoding"), "");
        const std::string tag = testkit::header(plain, "etag");
        ASSERT_FALSE(tag.empty());
        EXPECT_EQ(testkit::header(plain, "cache-control"), "no-cache");

        // A client that asks gets the long ones gzipped, under a tag of their own.
        const auto packed =
            testkit::get(server->baseUrl() + c.path, {.headers = {"Accept-Encoding: gzip, br"}});
        EXPECT_EQ(packed.status, 200);
        if (c.body) {
            EXPECT_EQ(testkit::header(packed, "content-encoding"), "gzip");
            EXPECT_LT(packed.body.size(), c.body->size());
            EXPECT_EQ(testkit::gunzip(packed.body), *c.body);
            EXPECT_NE(testkit::header(packed, "etag"), tag);
        }
        // The tag it holds answers 304 with no body, in either coding.
        for (const std::string& held : {tag, testkit::header(packed, "etag")}) {
            const auto again =
                testkit::get(server->baseUrl() + c.path, {.headers = {"If-None-Match: " + held}});
            EXPECT_EQ(again.status, 304);
            EXPECT_TRUE(again.body.empty());
        }
    }
    // The folder without its slash goes to it, the hand-off in the query kept.
    const auto moved = testkit::get(server->baseUrl() + "/play?id=E1001");
    EXPECT_EQ(moved.status, 301);
    EXPECT_EQ(testkit::header(moved, "location"), "/play/?id=E1001");
    EXPECT_EQ(server->stop(), 0) << server->stderrText();
}

TEST_F(WebRoot, TheOperatorsLookUpsAreRelayedOnThisOriginAndNothingElse) {
    const auto direct = testkit::get(standin->baseUrl() + "/api/game/employee/detail/E1001");
    const auto relayed =
        testkit::get(server->baseUrl() + "/operator/api/game/employee/detail/E1001");
    EXPECT_EQ(relayed.status, direct.status);
    EXPECT_EQ(relayed.body, direct.body);
    EXPECT_EQ(testkit::get(server->baseUrl() + "/operator/api/admin/brand/list").body,
              testkit::get(standin->baseUrl() + "/api/admin/brand/list").body);
    for (const char* other :
         {"/operator/api/game/employee/detail/", "/operator/api/game/employee/detail/a%2Fb",
          "/operator/api/admin/users", "/operator/api/"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(testkit::get(server->baseUrl() + other).status, 404);
    }
}

}  // namespace
