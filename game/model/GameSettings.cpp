// Reading the match settings from the [match] table of duelvane.toml.
#include "game/model/GameSettings.h"

#include <toml++/toml.h>
#include <fstream>
#include <sstream>

namespace game {

// Lays the values of a settings file over those a GameSettings already holds. LoadFromFile reads
// the whole file and hands it to LoadFromText, which parses it and lets Apply go through the known
// keys. A field is written only after its value has passed the checks, so an absent key leaves it
// alone. A failure comes back as false, with a message to which LoadFromFile adds the path.
GameSettings* GameSettings::ins = nullptr;

namespace {

// Whole numbers are accepted too, since toml++ converts them: 30 is read as 30.0.
bool ReadFloat(const toml::table& table, const char* key, float& out, std::string* error) {
    const toml::node* node = table.get(key);
    if (node == nullptr) {
        return true;
    }
    std::optional<double> value = node->value<double>();
    if (!value || *value < 0) {
        if (error) {
            *error = std::string("[match] ") + key + " must be a number of seconds, 0 or more";
        }
        return false;
    }
    out = static_cast<float>(*value);
    return true;
}

bool ReadInt(const toml::table& table, const char* key, std::int32_t& out, std::string* error) {
    const toml::node* node = table.get(key);
    if (node == nullptr) {
        return true;
    }
    std::optional<std::int64_t> value = node->value<std::int64_t>();
    // Read as 64 bits so that a number too large for the field, such as 3000000000, is refused
    // here before the narrowing cast.
    if (!value || *value < 0 || *value > INT32_MAX) {
        if (error) {
            *error = std::string("[match] ") + key + " must be a whole number, 0 or more";
        }
        return false;
    }
    out = static_cast<std::int32_t>(*value);
    return true;
}

bool Apply(GameSettings& s, const toml::table& root, std::string* error) {
    // Also null when "match" exists but is not a table; it is then ignored like a missing one.
    const toml::table* match = root["match"].as_table();
    if (match == nullptr) {
        return true;
    }
    // The chain stops at the first refused key: with a bad roundTimer, gameTimer has already been
    // replaced while clasicWinScore and the keys after it are not read.
    return ReadFloat(*match, "PlayerRoomWaitTime", s.PlayerRoomWaitTime, error) &&
           ReadFloat(*match, "cardMoveAnimationSpeed", s.cardMoveAnimationSpeed, error) &&
           ReadFloat(*match, "pauseAfterResult", s.pauseAfterResult, error) &&
           ReadFloat(*match, "gameTimer", s.gameTimer, error) &&
           ReadFloat(*match, "roundTimer", s.roundTimer, error) &&
           ReadInt(*match, "clasicWinScore", s.clasicWinScore, error) &&
           ReadInt(*match, "miniWinScore", s.miniWinScore, error) &&
           ReadInt(*match, "classicCardCount", s.classicCardCount, error) &&
           ReadInt(*match, "miniCardCount", s.miniCardCount, error);
}

}  // namespace

// The shipped library is built with exceptions, so a parse error arrives as toml::parse_error.
bool GameSettings::LoadFromText(const std::string& text, std::string* error) {
    try {
        // The whole text is parsed before Apply runs, so a syntax error changes no setting.
        toml::table root = toml::parse(text);
        return Apply(*this, root, error);
    } catch (const toml::parse_error& e) {
        if (error) {
            *error = std::string(e.description());
        }
        return false;
    }
}

bool GameSettings::LoadFromFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Without a settings file the scene's values stand.
        return true;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!LoadFromText(text.str(), error)) {
        if (error) {
            *error = path + ": " + *error;
        }
        return false;
    }
    return true;
}

}  // namespace game
