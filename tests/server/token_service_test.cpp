// Token issue and verification, and where the signing secret comes from.
#include "server/auth/token_service.h"
#include "server_process.h"

#include <gtest/gtest.h>
#include <jwt.h>

#include <sys/stat.h>
#include <cstdlib>
#include <fstream>

namespace {

// Checks token issue and verification with a fixed time passed to both calls, so expiry does not
// depend on the real clock. The last tests cover loadOrCreateSecret(), which takes the secret from
// an environment variable or from a file in the data folder. That variable belongs to the whole
// process, so one test clears it first and the other clears it after use.
const std::string secret(40, 'k');
constexpr std::int64_t now = 1'800'000'000;

TEST(TokenService, IssuedTokenNamesTheUserUntilItExpires) {
    server::TokenService tokens(secret, std::chrono::hours(12));
    const std::string token = tokens.issue(4711, now);
    EXPECT_EQ(tokens.verify(token, now), 4711);
    // 12 hours are 43200 seconds: the token holds up to 1800043199 and is refused at 1800043200.
    EXPECT_EQ(tokens.verify(token, now + 12 * 3600 - 1), 4711);
    EXPECT_FALSE(tokens.verify(token, now + 12 * 3600)) << "a token is invalid from its expiry on";
}

TEST(TokenService, RefusesForeignTamperedAndMalformedTokens) {
    server::TokenService tokens(secret, std::chrono::hours(12));
    server::TokenService other(std::string(40, 'x'), std::chrono::hours(12));
    const std::string token = tokens.issue(7, now);
    std::string tampered = token;
    // The first dot ends the header, so this flips one bit in the third character of the payload
    // and the signature no longer fits.
    tampered[tampered.find('.') + 3] ^= 1;

    // A token that names no algorithm at all must never pass, whatever it claims.
    jwt_t* raw = nullptr;
    // A new libjwt token has the algorithm "none" until one is set. Its claims are in order and it
    // expires only in 100 seconds, so the missing signature is what is left to refuse.
    jwt_new(&raw);
    jwt_add_grant(raw, "sub", "7");
    jwt_add_grant(raw, "iss", "duelvane-server");
    jwt_add_grant_int(raw, "exp", now + 100);
    char* unsignedToken = jwt_encode_str(raw);
    const std::string none = unsignedToken;
    // The text was copied into a std::string above; the buffer from jwt_encode_str belongs to the
    // caller.
    std::free(unsignedToken);
    jwt_free(raw);

    for (const std::string& bad : {other.issue(7, now), tampered, none, std::string(),
                                   std::string("a.b.c"), std::string("not a token")}) {
        EXPECT_FALSE(tokens.verify(bad, now)) << bad;
    }
}

TEST(TokenService, ShortSecretIsRefused) {
    EXPECT_THROW(server::TokenService("short", std::chrono::hours(1)), std::runtime_error);
}

TEST(TokenService, SecretFileIsMadeOnceWithOwnerOnlyAccess) {
    ::unsetenv(server::TokenService::secretEnvironmentVariable);
    testkit::TempDir dir;
    // This folder does not exist yet, so the first call has to make it along with the file.
    const auto data = dir.path() / "data";
    const std::string first = server::TokenService::loadOrCreateSecret(data);
    EXPECT_GE(first.size(), 32u);
    struct stat info {};
    ASSERT_EQ(::stat((data / server::TokenService::secretFileName).c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(server::TokenService::loadOrCreateSecret(data), first)
        << "a restart keeps the secret";

    ::chmod((data / server::TokenService::secretFileName).c_str(), 0644);
    EXPECT_THROW(server::TokenService::loadOrCreateSecret(data), std::runtime_error)
        << "a secret that others can read is not used";
}

TEST(TokenService, EnvironmentVariableWinsOverTheFile) {
    testkit::TempDir dir;
    const std::string fromEnv(48, 'e');
    ::setenv(server::TokenService::secretEnvironmentVariable, fromEnv.c_str(), 1);
    EXPECT_EQ(server::TokenService::loadOrCreateSecret(dir.path()), fromEnv);
    // When the variable supplies the secret, no file is written.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / server::TokenService::secretFileName));
    ::unsetenv(server::TokenService::secretEnvironmentVariable);
}

}  // namespace
