// The operator's signed hand-off: the employee code and an expiry, signed with HMAC-SHA256 under
// a key the operator and this server share. The host app passes it to the game untouched, the
// game passes it to userlogin, and the server signs in only the employee it names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace server {

// "<employee>.<expires>.<signature>": expires in seconds since the epoch, the signature the
// lower-case hex HMAC-SHA256 of "<employee>.<expires>". The employee code is a plain identifier
// ([0-9A-Za-z_-]), so it never holds the separator.
std::string signHandOff(const std::string& key, const std::string& employee, std::int64_t expires);

// The employee the hand-off names when its signature is the key's and it has not expired at now;
// nothing otherwise (and always nothing for an empty key). The signature is compared in constant
// time.
std::optional<std::string> verifyHandOff(const std::string& key, const std::string& handOff,
                                         std::int64_t now);

// A random 32-byte identifier in hex, for match ids.
std::string randomHex(std::size_t bytes);

}  // namespace server
