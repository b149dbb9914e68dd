// LeagueManager: the current league of the signed-in user: its tier and medal, the user's rank
// and points, the reset date and the table of the league's top players.
#pragma once

#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/ui.h"

namespace game {

class JsonValue;
class PlayerLeagueItem;

class LeagueManager : public engine::Behaviour {
  public:
    static LeagueManager* ins;

    engine::ObjectRef leagueScreen;
    engine::Ref<engine::Text> medalType;
    engine::Ref<engine::Text> userName;
    engine::Ref<engine::Text> userRank;
    engine::Ref<engine::Text> userPoints;
    engine::Ref<engine::Text> leagueResetDate;
    engine::Ref<engine::Image> medalIcon;
    engine::PictureRef medalIconBronze;
    engine::PictureRef medalIconSilver;
    engine::PictureRef medalIconGold;
    engine::PictureRef medalIconDiamond;
    engine::PictureRef medalIconRuby;
    engine::ObjectRef listParent;
    // Shown while the table has no players (may be absent).
    engine::ObjectRef emptyNotice;
    engine::Template itemTemplate;
    int itemTodisplay = 10;
    // Images that wear the tier's colour (the header's glow), and the tier's colour itself.
    std::vector<engine::Ref<engine::Image>> tierTinted;

    void on_create() override;
    void on_destroy() override;

    // Loads and shows the league.
    void LoadLeagueTable();
    // Removes the table's rows.
    void ClearList();
    void OnLeageDataLoaded(const JsonValue& reply);
    // Fills the header: the medal type's first word, the name, the rank and the points.
    void InitValues(const std::string& name, const std::string& medalTypeText,
                    const std::string& rank, const std::string& points);
};

}  // namespace game
