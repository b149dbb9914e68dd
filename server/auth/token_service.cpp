// HS256 tokens on libjwt, and the signing secret from the environment or the data folder.
#include "server/auth/token_service.h"

#include <jwt.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace server {

namespace {

// Produces the signing secret, builds HS256 tokens with it and checks them. The static
// loadOrCreateSecret only fetches or makes the secret; the minimum length is enforced by the
// constructor that receives it. issue and verify then share secret_, the issuer and a clock in
// seconds, so a token passes only where all of these agree. The overloads without a time take it
// from systemNow and hand over to the ones that do the work.
constexpr std::size_t minimumSecretBytes = 32;
// issue writes this as "iss" and verify compares it exactly, so changing it invalidates the tokens
// already handed out.
constexpr const char* issuer = "duelvane-server";

// Lets JwtPtr release the library's object on every early return and throw.
struct JwtDeleter {
    void operator()(jwt_t* jwt) const { jwt_free(jwt); }
};
using JwtPtr = std::unique_ptr<jwt_t, JwtDeleter>;

// Gives 64 hex characters for 32 random bytes, high half first: 0xA7 becomes "a7". Plain hex comes
// back from the file unchanged by trimmed.
std::string randomHexSecret() {
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("no random bytes for the token secret");
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// Strips trailing newlines, carriage returns and spaces only, so a line ending added by an editor
// does not change the key. Leading and inner characters stay part of it.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

}  // namespace

TokenService::TokenService(std::string secret, std::chrono::seconds lifetime)
    : secret_(std::move(secret)), lifetime_(lifetime) {
    // Counts the characters of the string as it is used for the key; hex is not decoded, so a
    // generated secret counts as 64.
    if (secret_.size() < minimumSecretBytes) {
        throw std::runtime_error("the token secret is too short: give at least 32 bytes in " +
                                 std::string(secretEnvironmentVariable));
    }
}

std::string TokenService::loadOrCreateSecret(const std::filesystem::path& dataDir) {
    // A variable that is set but empty counts as unset. Otherwise its value wins untrimmed, and
    // the data folder is neither read nor created.
    if (const char* fromEnv = std::getenv(secretEnvironmentVariable); fromEnv && *fromEnv)
        return fromEnv;

    std::filesystem::create_directories(dataDir);
    const auto path = dataDir / secretFileName;
    // O_EXCL makes the first start the only writer; a second process reads what the first wrote.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        const std::string secret = randomHexSecret();
        // A short write counts as a failure too: all 64 characters must go out in this one call.
        const bool ok =
            ::write(fd, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size());
        ::fsync(fd);
        ::close(fd);
        if (!ok)
            throw std::runtime_error("cannot write the token secret file " + path.string());
        return secret;
    }
    // Only "already exists" leads on to reading the file; any other cause, such as a folder
    // without write permission, ends here.
    if (errno != EEXIST) {
        throw std::runtime_error("cannot create the token secret file " + path.string() + ": " +
                                 std::strerror(errno));
    }
    struct stat info {};
    // Any group or other bit refuses the file: mode 0640 leaves 0040 after the mask, while 0600
    // leaves 0.
    if (::stat(path.c_str(), &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        throw std::runtime_error(
            "the token secret file " + path.string() +
            " is readable by others; chmod 600 it or remove it to make a new one");
    }
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    std::string secret = trimmed(content.str());
    // A file that could not be opened yields no content and ends here as well.
    if (secret.empty())
        throw std::runtime_error("the token secret file " + path.string() + " is empty");
    return secret;
}

std::int64_t TokenService::systemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string TokenService::issue(std::int64_t userId, std::int64_t now) const {
    jwt_t* raw = nullptr;
    if (jwt_new(&raw) != 0)
        throw std::runtime_error("jwt_new failed");
    JwtPtr jwt(raw);
    const auto* key = reinterpret_cast<const unsigned char*>(secret_.data());
    // The chain stops at the first call that fails. "sub" is stored as text because verify reads
    // it back as a string. With now 1000 and a lifetime of 3600, "exp" is 4600: the token passes
    // at 4599 and is refused from 4600 on.
    if (jwt_set_alg(jwt.get(), JWT_ALG_HS256, key, static_cast<int>(secret_.size())) != 0 ||
        jwt_add_grant(jwt.get(), "sub", std::to_string(userId).c_str()) != 0 ||
        jwt_add_grant(jwt.get(), "iss", issuer) != 0 ||
        jwt_add_grant_int(jwt.get(), "iat", now) != 0 ||
        jwt_add_grant_int(jwt.get(), "exp", now + lifetime_.count()) != 0) {
        throw std::runtime_error("cannot build a token");
    }
    char* encoded = jwt_encode_str(jwt.get());
    if (!encoded)
        throw std::runtime_error("cannot encode a token");
    std::string out(encoded);
    // The library hands over an allocated string, so it is copied and then released here.
    std::free(encoded);
    return out;
}

std::string TokenService::issue(std::int64_t userId) const {
    return issue(userId, systemNow());
}

std::optional<std::int64_t> TokenService::verify(std::string_view token, std::int64_t now) const {
    // Bounds the work before anything is copied or decoded: 4096 characters pass, 4097 do not.
    if (token.empty() || token.size() > 4096)
        return std::nullopt;
    // A string_view need not end in a null character, which jwt_decode relies on.
    const std::string text(token);
    jwt_t* raw = nullptr;
    const auto* key = reinterpret_cast<const unsigned char*>(secret_.data());
    // Passing the key makes the decoding check the signature as well, so the claims below are read
    // only from a token signed with secret_.
    if (jwt_decode(&raw, text.c_str(), key, static_cast<int>(secret_.size())) != 0 || !raw) {
        if (raw)
            jwt_free(raw);
        return std::nullopt;
    }
    JwtPtr jwt(raw);
    // The algorithm is pinned: a token that names another one (or none) is refused even if the
    // library accepted it.
    if (jwt_get_alg(jwt.get()) != JWT_ALG_HS256)
        return std::nullopt;
    const char* iss = jwt_get_grant(jwt.get(), "iss");
    if (!iss || std::strcmp(iss, issuer) != 0)
        return std::nullopt;
    // A missing "exp" is reported through errno, so a value left by an earlier call must be
    // cleared first.
    errno = 0;
    const long exp = jwt_get_grant_int(jwt.get(), "exp");
    if (errno != 0 || exp <= now)
        return std::nullopt;
    const char* sub = jwt_get_grant(jwt.get(), "sub");
    if (!sub)
        return std::nullopt;
    std::int64_t userId = 0;
    const char* end = sub + std::strlen(sub);
    auto [ptr, ec] = std::from_chars(sub, end, userId);
    // The whole text must be one number that fits: "12x" stops before its end, and an overflowing
    // value sets ec.
    if (ec != std::errc() || ptr != end || sub == end)
        return std::nullopt;
    return userId;
}

std::optional<std::int64_t> TokenService::verify(std::string_view token) const {
    return verify(token, systemNow());
}

}  // namespace server
