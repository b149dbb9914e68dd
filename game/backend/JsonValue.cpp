// JsonValue on nlohmann's ordered JSON, which keeps the reply's keys in the order they arrived.
#include "game/backend/JsonValue.h"

#include <nlohmann/json.hpp>

namespace game {

struct JsonValue::Impl {
    nlohmann::ordered_json node;
};

JsonValue::JsonValue() : impl_(std::make_unique<Impl>()) {}
JsonValue::~JsonValue() = default;
JsonValue::JsonValue(const JsonValue& o) : impl_(std::make_unique<Impl>(*o.impl_)) {}
JsonValue& JsonValue::operator=(const JsonValue& o) {
    if (this != &o)
        impl_ = std::make_unique<Impl>(*o.impl_);
    return *this;
}
JsonValue::JsonValue(JsonValue&& o) noexcept : impl_(std::move(o.impl_)) {
    o.impl_ = std::make_unique<Impl>();
}
JsonValue& JsonValue::operator=(JsonValue&& o) noexcept {
    std::swap(impl_, o.impl_);
    return *this;
}

std::optional<JsonValue> JsonValue::Parse(std::string_view text) {
    auto parsed = nlohmann::ordered_json::parse(text, nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    JsonValue v;
    v.impl_->node = std::move(parsed);
    return v;
}

JsonValue JsonValue::Object() {
    JsonValue v;
    v.impl_->node = nlohmann::ordered_json::object();
    return v;
}

JsonValue JsonValue::String(std::string_view text) {
    JsonValue v;
    v.impl_->node = std::string(text);
    return v;
}

bool JsonValue::IsNull() const {
    return impl_->node.is_null();
}
bool JsonValue::IsObject() const {
    return impl_->node.is_object();
}
bool JsonValue::IsString() const {
    return impl_->node.is_string();
}

bool JsonValue::HasKey(std::string_view key) const {
    return impl_->node.is_object() && impl_->node.contains(key);
}

JsonValue JsonValue::operator[](std::string_view key) const {
    JsonValue v;
    if (HasKey(key))
        v.impl_->node = impl_->node.find(key).value();
    return v;
}

std::string JsonValue::Value() const {
    return impl_->node.is_string() ? impl_->node.get<std::string>() : std::string();
}

bool JsonValue::AsBool() const {
    return impl_->node.is_boolean() && impl_->node.get<bool>();
}

void JsonValue::Set(std::string_view key, const JsonValue& value) {
    if (!impl_->node.is_object())
        impl_->node = nlohmann::ordered_json::object();
    impl_->node[std::string(key)] = value.impl_->node;
}

std::string JsonValue::ToString() const {
    // Replace invalid UTF-8 rather than throw: a reply is logged and handed on whatever it holds.
    return impl_->node.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace game
