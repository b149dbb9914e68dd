// HTTPS end to end: a test CA, the stand-in and the server on TLS, sign-in across both.
#include "http_client.h"
#include "server_process.h"
#include "test_certificates.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

namespace {

TEST(Tls, SignInAndCardListTravelOverVerifiedHttps) {
    testkit::TempDir dir;
    testkit::makeCertificates(dir.path());
    if (HasFatalFailure())
        return;
    const std::string cert = (dir.path() / "server.pem").string();
    const std::string key = (dir.path() / "server.key").string();
    const std::string ca = (dir.path() / "ca.pem").string();

    testkit::ServerProcess standin(
        DUELVANE_STANDIN_BIN,
        {"--port", "0", "--directory", DUELVANE_ASSETS_DIR "/operator/directory.json", "--logos",
         DUELVANE_ASSETS_DIR "/logos", "--tls-cert", cert, "--tls-key", key},
        dir.path());
    ASSERT_TRUE(standin.baseUrl().starts_with("https://")) << standin.baseUrl();
    testkit::ServerProcess server(
        DUELVANE_SERVER_BIN,
        {"--port", "0", "--data", (dir.path() / "data").string(), "--assets", DUELVANE_ASSETS_DIR,
         "--tls-cert", cert, "--tls-key", key, "--allow-bare-employee-code", "--operator-api",
         standin.baseUrl() + "/api/", "--operator-ca", ca},
        dir.path());
    ASSERT_TRUE(server.baseUrl().starts_with("https://")) << server.baseUrl();

    testkit::RequestOptions verified;
    verified.caFile = ca;
    const auto login = testkit::postForm(server.baseUrl() + "/v1/api/userlogin",
                                         {{"employee_id", "E1004"}}, verified);
    ASSERT_EQ(login.status, 200) << login.body << login.error << server.stderrText();
    const auto token = nlohmann::json::parse(login.body).at("token").get<std::string>();
    EXPECT_FALSE(token.empty());
    EXPECT_EQ(testkit::postForm(server.baseUrl() + "/v1/api/cardlist", {}, verified).status, 200);

    // Without the test CA the certificate does not verify, and plain HTTP gets no answer.
    const auto unverified = testkit::postForm(server.baseUrl() + "/v1/api/cardlist", {});
    EXPECT_EQ(unverified.status, 0);
    EXPECT_FALSE(unverified.error.empty());
    std::string plain = server.baseUrl();
    plain.replace(0, 5, "http");
    EXPECT_EQ(testkit::postForm(plain + "/v1/api/cardlist", {}).status, 0);

    // The server also verifies the operator's certificate: without the CA, sign-in cannot look up.
    testkit::ServerProcess blind(
        DUELVANE_SERVER_BIN,
        {"--port", "0", "--data", (dir.path() / "data2").string(), "--assets", DUELVANE_ASSETS_DIR,
         "--allow-bare-employee-code", "--operator-api", standin.baseUrl() + "/api/"},
        dir.path());
    EXPECT_EQ(
        testkit::postForm(blind.baseUrl() + "/v1/api/userlogin", {{"employee_id", "E1004"}}).status,
        502);
}

}  // namespace
