// HMAC-SHA256 hand-offs on OpenSSL.
#include "server/auth/handoff.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <charconv>
#include <regex>
#include <stdexcept>
#include <vector>

namespace server {

namespace {

std::string hex(const unsigned char* bytes, std::size_t n) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

std::string mac(const std::string& key, const std::string& payload) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(payload.data()), payload.size(), out, &length);
    return hex(out, length);
}

}  // namespace

std::string signHandOff(const std::string& key, const std::string& employee, std::int64_t expires) {
    const std::string payload = employee + "." + std::to_string(expires);
    return payload + "." + mac(key, payload);
}

std::optional<std::string> verifyHandOff(const std::string& key, const std::string& handOff,
                                         std::int64_t now) {
    static const std::regex shape("([0-9A-Za-z_-]{1,64})\\.([0-9]{1,12})\\.([0-9a-f]{64})");
    std::smatch m;
    if (key.empty() || !std::regex_match(handOff, m, shape))
        return std::nullopt;
    const std::string payload = m[1].str() + "." + m[2].str();
    const std::string expected = mac(key, payload);
    const std::string given = m[3].str();
    if (CRYPTO_memcmp(expected.data(), given.data(), expected.size()) != 0)
        return std::nullopt;
    std::int64_t expires = 0;
    const std::string e = m[2].str();
    std::from_chars(e.data(), e.data() + e.size(), expires);
    if (expires < now)
        return std::nullopt;
    return m[1].str();
}

std::string randomHex(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1)
        throw std::runtime_error("no random bytes");
    return hex(raw.data(), raw.size());
}

}  // namespace server
