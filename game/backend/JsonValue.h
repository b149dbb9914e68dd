// JsonValue: a parsed JSON tree with look-up by key, the form in which backend replies reach
// their callers. The JSON library stays inside JsonValue.cpp.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace game {

class JsonValue {
  public:
    JsonValue();  // JSON null
    ~JsonValue();
    JsonValue(const JsonValue& o);
    JsonValue& operator=(const JsonValue& o);
    JsonValue(JsonValue&&) noexcept;
    JsonValue& operator=(JsonValue&&) noexcept;

    // Parses text; text that is not JSON gives none.
    static std::optional<JsonValue> Parse(std::string_view text);
    static JsonValue Object();
    static JsonValue String(std::string_view text);

    bool IsNull() const;
    bool IsObject() const;
    bool IsString() const;
    bool HasKey(std::string_view key) const;
    // The value under key; JSON null when this is no object or the key is absent.
    JsonValue operator[](std::string_view key) const;
    // The text of a JSON string; the empty text for anything else.
    std::string Value() const;
    // A JSON true; false for anything else.
    bool AsBool() const;

    // Sets key to value on an object (replacing a key of that name), keeping the other keys in
    // their order. A value that is not an object first becomes an empty object.
    void Set(std::string_view key, const JsonValue& value);
    // Compact JSON text, keys in the order in which they arrived.
    std::string ToString() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace game
