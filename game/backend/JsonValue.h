// JsonValue: a parsed JSON tree with look-up by key, the form in which backend replies reach
// their callers. The JSON library stays inside JsonValue.cpp.
//
// A value is a view into a shared, immutable tree: copying one and reading a member never copy
// the subtree below it, so how large or deep a reply is costs nothing per look-up. Set gives the
// value a tree of its own first when it shares one.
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

    // The value as the JSON library's node (a const nlohmann::ordered_json*), for the readers of
    // backend/ that fill records straight from a reply; valid while this value lives.
    const void* Node() const;

    // Parses text; text that is not JSON, or nests deeper than engine::json::kMaxDepth, gives
    // none.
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
    struct Tree;
    std::shared_ptr<const Tree> tree_;  // none for a null that belongs to no tree
    const void* node_ = nullptr;        // inside tree_; nullptr reads as JSON null
};

}  // namespace game
