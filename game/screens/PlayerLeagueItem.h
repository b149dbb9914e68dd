// PlayerLeagueItem: one row of a league table, in the current league and in the archive.
#pragma once

#include <string>

#include "engine/object.h"
#include "engine/ui.h"

namespace game {

class PlayerLeagueItem : public engine::Behaviour {
  public:
    engine::Ref<engine::Text> rankText;
    engine::Ref<engine::Text> userNameText;
    engine::Ref<engine::Text> orgText;
    engine::Ref<engine::Text> pointsText;
    // The disc behind the rank, which takes its league's colour (SetAccent).
    engine::Ref<engine::Image> rankBadge;

    // The rank and the points in decimal; the name trimmed with inner runs of white space folded
    // into one blank; the organisation text as passed.
    void InitValues(int rank, const std::string& userName, const std::string& orgText,
                    int pointsText);
    // Gives the rank disc the colour of the row's league.
    void SetAccent(engine::Color color);
    // Turns the texts dark, for a row whose background was coloured as the user's own.
    void ShowAsOwnRow();
};

}  // namespace game
