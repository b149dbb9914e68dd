// The four enumerations that the whole match shares, with the text names that travel in messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game {

// The scope of a match. The same numbers name the leaderboard scopes and the scope of reports.
enum class GAME : std::int32_t { SOLO_PLAY = 1, DEALERSHIP = 2, BRAND = 3, VARNHOLT = 4 };

// The length of a match: how many cards are dealt and how many points it is worth.
enum class GAME_TYPE : std::int32_t { CLASSIC = 0, MINI = 1 };

enum class GameState : std::int32_t { INIT = 0, READY = 1, PLAY = 2, GAME_OVER = 3 };

// The outcome of one round from one player's side.
enum class RoundResult : std::int32_t { WIN = 0, LOSS = 1, DRAW = 2 };

// The names are part of the invitation text, so they are spelt exactly as the enumerators.
std::string_view ToString(GAME value);
std::string_view ToString(GAME_TYPE value);
std::string_view ToString(GameState value);
std::string_view ToString(RoundResult value);

std::optional<GAME> ParseGame(std::string_view name);
std::optional<GAME_TYPE> ParseGameType(std::string_view name);

// The mirror of a result: what the other player of the same round got.
constexpr RoundResult GetOpponentValue(RoundResult result) {
    switch (result) {
        case RoundResult::WIN:
            return RoundResult::LOSS;
        case RoundResult::LOSS:
            return RoundResult::WIN;
        default:
            return RoundResult::DRAW;
    }
}

}  // namespace game
