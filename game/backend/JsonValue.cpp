// JsonValue on nlohmann's ordered JSON, which keeps the reply's keys in the order they arrived.
#include "game/backend/JsonValue.h"

#include <nlohmann/json.hpp>

#include "engine/json_record.h"

namespace game {

using Json = nlohmann::ordered_json;

struct JsonValue::Tree {
    Json root;
};

namespace {

const Json& NullNode() {
    static const Json null;
    return null;
}

}  // namespace

JsonValue::JsonValue() = default;
JsonValue::~JsonValue() = default;
JsonValue::JsonValue(const JsonValue& o) = default;
JsonValue& JsonValue::operator=(const JsonValue& o) = default;
JsonValue::JsonValue(JsonValue&& o) noexcept
    : tree_(std::move(o.tree_)), node_(std::exchange(o.node_, nullptr)) {}
JsonValue& JsonValue::operator=(JsonValue&& o) noexcept {
    tree_ = std::move(o.tree_);
    node_ = std::exchange(o.node_, nullptr);
    return *this;
}

const void* JsonValue::Node() const {
    return node_ ? node_ : &NullNode();
}

static const Json& At(const void* node) {
    return node ? *static_cast<const Json*>(node) : NullNode();
}

std::optional<JsonValue> JsonValue::Parse(std::string_view text) {
    // The depth is judged before parsing, so no tree deeper than the bound is ever built.
    if (!engine::json::nesting_within(text))
        return std::nullopt;
    auto tree = std::make_shared<Tree>();
    tree->root = Json::parse(text, nullptr, false);
    if (tree->root.is_discarded())
        return std::nullopt;
    JsonValue v;
    v.node_ = &tree->root;
    v.tree_ = std::move(tree);
    return v;
}

JsonValue JsonValue::Object() {
    auto tree = std::make_shared<Tree>();
    tree->root = Json::object();
    JsonValue v;
    v.node_ = &tree->root;
    v.tree_ = std::move(tree);
    return v;
}

JsonValue JsonValue::String(std::string_view text) {
    auto tree = std::make_shared<Tree>();
    tree->root = std::string(text);
    JsonValue v;
    v.node_ = &tree->root;
    v.tree_ = std::move(tree);
    return v;
}

bool JsonValue::IsNull() const {
    return At(node_).is_null();
}
bool JsonValue::IsObject() const {
    return At(node_).is_object();
}
bool JsonValue::IsString() const {
    return At(node_).is_string();
}

bool JsonValue::HasKey(std::string_view key) const {
    const Json& j = At(node_);
    return j.is_object() && j.contains(key);
}

JsonValue JsonValue::operator[](std::string_view key) const {
    JsonValue v;
    const Json& j = At(node_);
    if (!j.is_object())
        return v;
    auto it = j.find(key);
    if (it == j.end())
        return v;
    v.tree_ = tree_;
    v.node_ = &*it;
    return v;
}

std::string JsonValue::Value() const {
    const Json& j = At(node_);
    return j.is_string() ? j.get_ref<const std::string&>() : std::string();
}

bool JsonValue::AsBool() const {
    const Json& j = At(node_);
    return j.is_boolean() && j.get<bool>();
}

void JsonValue::Set(std::string_view key, const JsonValue& value) {
    // A tree shared with other values, or a member inside a larger tree, is copied first so that
    // no other value sees the change; the depth bound on parsing keeps that copy shallow.
    auto own = std::make_shared<Tree>();
    const Json& current = At(node_);
    const bool sole = tree_ && tree_.use_count() == 1 && node_ == &tree_->root;
    if (sole)
        own->root = std::move(const_cast<Tree&>(*tree_).root);
    else if (current.is_object())
        own->root = current;
    if (!own->root.is_object())
        own->root = Json::object();
    own->root[std::string(key)] = At(value.node_);
    node_ = &own->root;
    tree_ = std::move(own);
}

std::string JsonValue::ToString() const {
    // Replace invalid UTF-8 rather than throw: a reply is logged and handed on whatever it holds.
    return At(node_).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace game
