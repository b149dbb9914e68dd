// The records of the card-list reply and the reader that fills them from its JSON text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/model/CardData.h"

namespace game {

class JsonValue;

// The global game settings of the reply. A key the reply leaves out stays unset, so that a failed
// transfer cannot overwrite the match settings with zeros.
struct GlobalGameSetting {
    std::optional<std::string> game_timer;   // minutes, a point, seconds ("5.00")
    std::optional<std::string> round_timer;  // the same
    std::optional<std::int32_t> classic;
    std::optional<std::int32_t> mini;
};

struct Card {
    std::int32_t id = 0;
    std::string image;
    std::string model;
    double start_price = 0;
    std::int32_t maximum_range = 0;
    double charging_time = 0;
    double battery_capacity = 0;
    double boot_capacity = 0;
    std::int32_t power = 0;
    std::int32_t status = 0;
    std::string logo;
    std::string name;
    std::string Brnad;
};

struct Data {
    std::vector<Card> cards;
    std::optional<GlobalGameSetting> global_game_setting;
};

struct AllCardData {
    bool success = false;
    Data data;
};

// Reads a card-list reply. Keys are matched by exact name, unknown keys are ignored, absent keys
// leave their field empty, and a value of the wrong type reads as empty with a log line. Text that
// is not JSON gives an empty, failed reply; nothing throws.
AllCardData ReadAllCardData(std::string_view json);
// The same from a reply the pipeline has parsed already, without writing it out and reading it
// again.
AllCardData ReadAllCardData(const JsonValue& reply);

// A card of the reply as a catalogue card; the pictures carry their addresses until downloaded.
CardData ToCardData(const Card& card);

}  // namespace game
