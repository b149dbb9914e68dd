// Replays a reported solo match on the rules the clients play by.
#include "server/api/solo_check.h"

#include "game/core/SeededMatch.h"

#include <algorithm>
#include <cmath>

namespace server {

namespace {

// "picks": the user's picks in order, attribute indexes 0 to 5 joined by ",", with -1 for a
// turn whose time ran out. Nothing when the field is missing or malformed.
std::optional<std::vector<int>> readPicks(const Form& form) {
    const auto text = form.last("picks");
    if (!text)
        return std::nullopt;
    std::vector<int> out;
    if (text->empty())
        return out;
    std::size_t start = 0;
    while (start <= text->size()) {
        const std::size_t comma = std::min(text->find(',', start), text->size());
        const auto value = parseWhole(text->substr(start, comma - start));
        if (!value || *value < -1 || *value > 5 || out.size() >= 1000)
            return std::nullopt;
        out.push_back(static_cast<int>(*value));
        start = comma + 1;
    }
    return out;
}

// The most a round's result, pause and card moves add to its timer.
constexpr double kLongestGap = 6;

std::string setting(const GameSettingList& settings, const char* name) {
    for (const auto& [key, value] : settings) {
        if (key == name)
            return value;
    }
    return {};
}

// "M.SS" minutes and seconds (a bare number is whole minutes), as the clients read the timers.
std::int64_t timerSeconds(const std::string& text) {
    const std::size_t dot = text.find('.');
    const auto minutes = parseWhole(text.substr(0, dot));
    const auto seconds = dot == std::string::npos ? std::optional<std::int64_t>(0)
                                                  : parseWhole(text.substr(dot + 1));
    return minutes && seconds ? *minutes * 60 + *seconds : 0;
}

}  // namespace

game::CardRecord cardRecordOf(const Card& card) {
    game::CardRecord r;
    r.id = game::CardId(static_cast<std::int32_t>(card.id));
    r.values = {static_cast<float>(card.startPrice),   static_cast<float>(card.maximumRange),
                static_cast<float>(card.chargingTime), static_cast<float>(card.batteryCapacity),
                static_cast<float>(card.power),        static_cast<float>(card.bootCapacity)};
    return r;
}

SoloVerdict checkSoloWin(ApiContext& api, const MatchRecord& match, const Form& form,
                         std::int64_t now) {
    const auto picks = readPicks(form);
    if (!picks)
        return {false, "The report does not list the match's picks.", 422};
    const GameSettingList settings = api.store.gameSettings();
    const auto count = parseWhole(setting(settings, match.gameType == 1 ? "mini" : "classic"));
    std::vector<game::CardRecord> catalogue;
    for (const Card& card : api.store.activeCards())
        catalogue.push_back(cardRecordOf(card));
    const game::SoloReplay replay =
        game::ReplaySoloMatch(catalogue, static_cast<int>(count.value_or(0)),
                              static_cast<std::uint64_t>(match.seed), *picks);
    if (!replay.valid || replay.userResult != game::RoundResult::WIN)
        return {false, "The picks reported do not win this match.", 409};
    // A match that no hand emptied ended on time, which it reaches only when its time is up and
    // after as many rounds as fit in it: each round lasts at most its timer and the moves.
    const double gameSeconds = static_cast<double>(timerSeconds(setting(settings, "game_timer")));
    const double roundSeconds = static_cast<double>(timerSeconds(setting(settings, "round_timer")));
    const double rounds = replay.rounds;
    if (!replay.endedByCards && rounds < std::floor(gameSeconds / (roundSeconds + kLongestGap)))
        return {false, "The match cannot have ended on time after so few rounds.", 409};
    const double least = std::max(std::floor(rounds * api.config.soloRoundSeconds),
                                  replay.endedByCards ? 0.0 : gameSeconds);
    if (static_cast<double>(now - match.startedAt) < least)
        return {false, "The match cannot have been played to its end yet.", 409};
    return {true, {}};
}

}  // namespace server
