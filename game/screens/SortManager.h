// SortManager: a stand-alone twin of the leaderboard's four sorts over its own row list.
#pragma once

#include "engine/object.h"
#include "game/screens/PlayerValue.h"

namespace game {

class SortManager : public engine::Behaviour {
  public:
    // Rows assigned with the scene; empty at creation.
    PlayerValueList mylist;

    void SortByRank() { Sort(standings::SortKey::Rank); }
    void SortByWinPercentage() { Sort(standings::SortKey::WinPercentage); }
    void SortByPlayed() { Sort(standings::SortKey::Played); }
    void SortByGamesWon() { Sort(standings::SortKey::GamesWon); }

  private:
    void Sort(standings::SortKey key) {
        SortPlayerValues(mylist, key);
        RestackPlayerValues(mylist);
    }
};

}  // namespace game
