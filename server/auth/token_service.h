// Issues and verifies the signed (HS256) tokens that name a signed-in user.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace server {

class TokenService {
  public:
    // The environment variable that carries the signing secret; without it the secret lives in the
    // file secretFileName inside the data folder, made at random on first start (mode 0600).
    static constexpr const char* secretEnvironmentVariable = "DUELVANE_TOKEN_SECRET";
    static constexpr const char* secretFileName = "token-secret";

    // secret must be at least 32 bytes; lifetime is how long a token stays valid.
    TokenService(std::string secret, std::chrono::seconds lifetime);

    // Reads the secret from the environment variable, or from (or into) the data folder's file.
    // Throws std::runtime_error with the cause when neither works. Never logs the secret.
    static std::string loadOrCreateSecret(const std::filesystem::path& dataDir);

    // A token naming userId, valid from now for the lifetime. now is seconds since the epoch.
    [[nodiscard]] std::string issue(std::int64_t userId, std::int64_t now) const;
    [[nodiscard]] std::string issue(std::int64_t userId) const;

    // The user id the token names, or nothing for a bad signature, another algorithm, an expired
    // or malformed token.
    [[nodiscard]] std::optional<std::int64_t> verify(std::string_view token,
                                                     std::int64_t now) const;
    [[nodiscard]] std::optional<std::int64_t> verify(std::string_view token) const;

    [[nodiscard]] std::chrono::seconds lifetime() const { return lifetime_; }

    static std::int64_t systemNow();

  private:
    std::string secret_;
    std::chrono::seconds lifetime_;
};

}  // namespace server
