// Text names of the match enumerations.
#include "game/core/MatchEnums.h"

namespace game {

// Converts the match enumerations to text and, for two of them, back again. Each ToString overload
// gives empty text for a number outside its enumeration, such as one cast from an integer. The
// parsers hold no spellings of their own but compare the name with ToString of each listed
// enumerator.
std::string_view ToString(GAME value) {
    switch (value) {
        case GAME::SOLO_PLAY:
            return "SOLO_PLAY";
        case GAME::DEALERSHIP:
            return "DEALERSHIP";
        case GAME::BRAND:
            return "BRAND";
        case GAME::VARNHOLT:
            return "VARNHOLT";
    }
    return "";
}

std::string_view ToString(GAME_TYPE value) {
    switch (value) {
        case GAME_TYPE::CLASSIC:
            return "CLASSIC";
        case GAME_TYPE::MINI:
            return "MINI";
    }
    return "";
}

std::string_view ToString(GameState value) {
    switch (value) {
        case GameState::INIT:
            return "INIT";
        case GameState::READY:
            return "READY";
        case GameState::PLAY:
            return "PLAY";
        case GameState::GAME_OVER:
            return "GAME_OVER";
    }
    return "";
}

std::string_view ToString(RoundResult value) {
    switch (value) {
        case RoundResult::WIN:
            return "WIN";
        case RoundResult::LOSS:
            return "LOSS";
        case RoundResult::DRAW:
            return "DRAW";
    }
    return "";
}

// The match is exact and case-sensitive, so "brand" and empty text give no value. A new enumerator
// must be added to this list as well as to the switch, or its name will not parse.
std::optional<GAME> ParseGame(std::string_view name) {
    for (GAME g : {GAME::SOLO_PLAY, GAME::DEALERSHIP, GAME::BRAND, GAME::VARNHOLT}) {
        if (ToString(g) == name) {
            return g;
        }
    }
    return std::nullopt;
}

std::optional<GAME_TYPE> ParseGameType(std::string_view name) {
    for (GAME_TYPE t : {GAME_TYPE::CLASSIC, GAME_TYPE::MINI}) {
        if (ToString(t) == name) {
            return t;
        }
    }
    return std::nullopt;
}

}  // namespace game
