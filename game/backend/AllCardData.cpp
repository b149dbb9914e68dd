// Filling the card-list reply records from JSON, tolerant of missing and wrong-typed keys.
#include "game/backend/AllCardData.h"

#include <nlohmann/json.hpp>
#include "engine/json_record.h"
#include "engine/log.h"
#include "game/backend/JsonValue.h"

namespace game {

namespace {

// Turns a card-list reply, given as text or as an already parsed tree, into AllCardData, and a
// single Card into CardData. Both ReadAllCardData overloads end in ReadParsed, which walks from
// the root to the cards and the settings and fetches values through Read. A missing or null key
// leaves its field untouched without a log line, while a wrong-typed one is logged and also left,
// so one bad value doesn't cost the rest of the reply.
void LogWrongType(const char* key) {
    engine::log_error(std::string("card list: key \"") + key +
                      "\" has the wrong type and reads as empty");
}

// Returns whether the key was present with a value of the right type.
template <typename Json, typename T>
bool Read(const Json& object, const char* key, T& out) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return false;
    }
    // The type of out picks the branch at compile time. bool must come before the integral test,
    // because bool counts as integral too.
    if constexpr (std::is_same_v<T, std::string>) {
        if (it->is_string()) {
            out = it->template get<std::string>();
        } else {
            LogWrongType(key);
            return false;
        }
    } else if constexpr (std::is_same_v<T, bool>) {
        if (it->is_boolean()) {
            out = it->template get<bool>();
        } else {
            LogWrongType(key);
            return false;
        }
    } else if constexpr (std::is_integral_v<T>) {
        // The range is tested on the 64-bit value before the cast: 3000000000 is logged and
        // refused instead of wrapping to a negative int. A number written as 5.0 is a float in
        // JSON and is refused as well.
        if (it->is_number_integer() && it->template get<std::int64_t>() >= INT32_MIN &&
            it->template get<std::int64_t>() <= INT32_MAX) {
            out = static_cast<T>(it->template get<std::int64_t>());
        } else {
            LogWrongType(key);
            return false;
        }
    } else {
        // Whole numbers pass too, so 12 reads as 12.0.
        if (it->is_number()) {
            out = it->template get<double>();
        } else {
            LogWrongType(key);
            return false;
        }
    }
    return true;
}

// Leaves out as it was unless a usable value was read, so a sent 0 or false stays distinct from no
// value.
template <typename Json, typename T>
void ReadOptional(const Json& object, const char* key, std::optional<T>& out) {
    T value{};
    if (Read(object, key, value)) {
        out = value;
    }
}

// The results of Read are ignored on purpose: a card lacking some keys is still returned, with
// Card's own defaults in those fields.
template <typename Json>
Card ReadCard(const Json& object) {
    Card card;
    Read(object, "id", card.id);
    Read(object, "image", card.image);
    Read(object, "model", card.model);
    Read(object, "start_price", card.start_price);
    Read(object, "maximum_range", card.maximum_range);
    Read(object, "charging_time", card.charging_time);
    Read(object, "battery_capacity", card.battery_capacity);
    Read(object, "boot_capacity", card.boot_capacity);
    Read(object, "power", card.power);
    Read(object, "status", card.status);
    Read(object, "logo", card.logo);
    Read(object, "name", card.name);
    Read(object, "Brnad", card.Brnad);
    return card;
}

// Fills the records from a parsed reply, of either of the library's JSON types.
template <typename Json>
AllCardData ReadParsed(const Json& root) {
    AllCardData reply;
    if (!root.is_object()) {
        engine::log_error("card list: the reply is not a JSON object");
        return reply;
    }
    // Read before the data check, so a reply without data still carries its success flag.
    Read(root, "success", reply.success);
    auto data = root.find("data");
    if (data == root.end() || !data->is_object()) {
        return reply;
    }
    auto cards = data->find("cards");
    if (cards != data->end() && cards->is_array()) {
        reply.data.cards.reserve(cards->size());
        for (const Json& c : *cards) {
            // Entries that are not objects are skipped, so positions can shift: [{...}, null,
            // {...}] gives two cards.
            if (c.is_object()) {
                reply.data.cards.push_back(ReadCard(c));
            }
        }
    }
    auto settings = data->find("global_game_setting");
    if (settings != data->end() && settings->is_object()) {
        GlobalGameSetting g;
        ReadOptional(*settings, "game_timer", g.game_timer);
        ReadOptional(*settings, "round_timer", g.round_timer);
        ReadOptional(*settings, "classic", g.classic);
        ReadOptional(*settings, "mini", g.mini);
        reply.data.global_game_setting = g;
    }
    return reply;
}

}  // namespace

AllCardData ReadAllCardData(std::string_view text) {
    if (!engine::json::nesting_within(text)) {
        engine::log_error("card list: the reply nests too deeply to be read");
        return {};
    }
    // With exceptions turned off, malformed or empty text yields a discarded value, tested next.
    nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        engine::log_error("card list: the reply is not a JSON object");
        return {};
    }
    return ReadParsed(root);
}

// Node() must point to an ordered_json, as the cast is unchecked; ReadParsed is a template to take
// this type as well as plain json.
AllCardData ReadAllCardData(const JsonValue& reply) {
    return ReadParsed(*static_cast<const nlohmann::ordered_json*>(reply.Node()));
}

// Numbers narrow to float, so whole values above 16777216 may be rounded. For the logo and image
// only the address is set; model, status and Brnad are not carried over.
CardData ToCardData(const Card& card) {
    CardData data;
    data.CARD_ID = card.id;
    data.CARD_NAME = card.name;
    data.PRICE = static_cast<float>(card.start_price);
    data.MAX_RANGE = static_cast<float>(card.maximum_range);
    data.CHARGE_TIME = static_cast<float>(card.charging_time);
    data.BATTERY_CAPACITY = static_cast<float>(card.battery_capacity);
    data.POWER = static_cast<float>(card.power);
    data.BOOT_CAPACITY = static_cast<float>(card.boot_capacity);
    data.CARD_LOGO.address = card.logo;
    data.CARD_SPRITE.address = card.image;
    return data;
}

}  // namespace game
