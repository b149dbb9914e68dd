// URL-encoded forms: parsing with repeated fields kept, look-ups where the last value counts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

class Form {
  public:
    // Parses "a=1&b=two+words&a=3". Returns nothing for a malformed body (a bad percent escape).
    static std::optional<Form> parse(std::string_view body);

    // The last value of a field, as common web frameworks read a repeated field; nothing if absent.
    [[nodiscard]] std::optional<std::string> last(std::string_view name) const;
    // Every value of a field, in the order sent.
    [[nodiscard]] std::vector<std::string> all(std::string_view name) const;
    [[nodiscard]] const std::vector<std::pair<std::string, std::string>>& fields() const {
        return fields_;
    }

  private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

// Decodes %XX escapes and '+' as a blank; nothing on a malformed escape.
std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace);
// Encodes every byte outside the unreserved set (A-Z a-z 0-9 - . _ ~), so the result is safe as
// one path segment or one form value.
std::string percentEncode(std::string_view text);

}  // namespace server
