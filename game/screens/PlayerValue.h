// PlayerValue: one row of the leaderboard, and the stable sorts and restacking of a list of rows
// that LeaderBoardManager and SortManager share.
#pragma once

#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/ui.h"
#include "game/screens/StandingsRules.h"

namespace game {

class PlayerValue : public engine::Behaviour {
  public:
    std::string nameValue;
    int rankValue = 0;
    float playedValue = 0;
    float wonValue = 0;
    float percentageValue = 0;

    engine::Ref<engine::Text> rankText;
    engine::Ref<engine::Text> nameText;
    engine::Ref<engine::Text> playedText;
    engine::Ref<engine::Text> wonText;
    engine::Ref<engine::Text> percentageText;
    // The disc behind the rank: the top three wear the gold, silver and bronze of the leagues.
    engine::Ref<engine::Image> rankBadge;

    // Fills the five texts from the values: the rank and the counts in decimal (counts truncated),
    // the percentage rounded half to even, without a percent sign.
    void InitValue();
};

using PlayerValueList = std::vector<engine::Ref<PlayerValue>>;

// Sorts rows stably by one key (rank ascending, the others descending); rows with equal keys
// keep the order the list had. A row whose object is gone sorts as an empty row.
void SortPlayerValues(PlayerValueList& rows, standings::SortKey key);
// Gives each row the position among its siblings of its index in the list, 0 at the top.
void RestackPlayerValues(const PlayerValueList& rows);

}  // namespace game
