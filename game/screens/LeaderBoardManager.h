// LeaderBoardManager: the leaderboard screen, its four scopes, the ranks worked out on the device,
// the four sorts and the sort menu that slides up from the bottom.
#pragma once

#include <vector>

#include "engine/object.h"
#include "engine/ui.h"
#include "game/screens/PlayerValue.h"

namespace game {

class JsonValue;

class LeaderBoardManager : public engine::Behaviour {
  public:
    static LeaderBoardManager* ins;

    engine::Template leaderBoardTemplate;
    engine::ObjectRef leaderBoardContentParent;
    engine::ObjectRef leaderBoardScreen;
    engine::ObjectRef leaderBoardScreenMain;
    engine::ObjectRef leaderBoardListingScreen;
    engine::ObjectRef sortButton;
    engine::ObjectRef sortByMenu;
    engine::Ref<engine::Button> soloPlay;
    engine::Ref<engine::Button> dealership;
    engine::Ref<engine::Button> brand;
    engine::Ref<engine::Button> varnholt;
    engine::Ref<engine::Button> sortByButton;
    // The listing view's heading, which names the scope shown, and the notice shown while the
    // list has no rows (both may be left empty).
    engine::Ref<engine::Text> scopeTitle;
    // Under the heading: whose board it is (the dealership, the brands it sells ...); may be
    // left empty.
    engine::Ref<engine::Text> scopeSubtitle;
    engine::ObjectRef emptyNotice;

    // The sort menu's choices, one per sort key in the key's order; the current sort's choice is
    // marked (may be left empty).
    std::vector<engine::Ref<engine::Image>> sortChoiceFaces;
    std::vector<engine::ObjectRef> sortChoiceMarks;
    // The list's column headings, one per sort key in the key's order; the current sort's heading
    // takes the second colour, the others the first (may be left empty).
    std::vector<engine::Ref<engine::Text>> sortColumnHeads;
    std::vector<engine::Color> sortColumnColors;
    // Shown while the sort menu is open: a tap on it closes the menu (may be left empty).
    engine::ObjectRef sortDismiss;

    PlayerValueList leaderBoardList;
    // The scope last loaded (a GAME value; 0 before the first) and the sort the rows are in.
    int currentScope = 0;
    standings::SortKey currentSort = standings::SortKey::Rank;

    void on_create() override;
    // Shown again (the tab is opened after a match, say): the scope on show is loaded afresh,
    // so the counts of a match just played appear.
    void on_enable() override;
    void on_destroy() override;

    void SoloPlayLeaderBoard() { LoadLeatherboard(1); }
    void DealershipLeaderBoard() { LoadLeatherboard(2); }
    void BrandLeaderBoard() { LoadLeatherboard(3); }
    void VarnholtLeaderBoard() { LoadLeatherboard(4); }

    // Clears the rows and asks the backend for the scope's counts (a GAME value, 1 to 4).
    void LoadLeatherboard(int game);
    void OnLeaderboardLoaded(const JsonValue& reply);

    // The way back from the listing view to the scope buttons.
    void DisplayMainLeaderBoard();
    void DisplayRankingList();

    void SortByRank() { Sort(standings::SortKey::Rank); }
    void SortByWinPercentage() { Sort(standings::SortKey::WinPercentage); }
    void SortByPlayed() { Sort(standings::SortKey::Played); }
    void SortByGamesWon() { Sort(standings::SortKey::GamesWon); }

    void ShowBottomPanel();
    void CloseBottomPanel();

  private:
    void ClearList();
    void AssignRank();
    void Sort(standings::SortKey key);
    void SetListOnUI();
    void MarkCurrentSort();
    bool enabledOnce_ = false;
};

}  // namespace game
