// One league table row's texts.
#include "game/screens/PlayerLeagueItem.h"

#include "game/screens/StandingsLook.h"
#include "game/screens/StandingsRules.h"
#include "game/shell/Palette.h"

namespace game {

// Writes one league row's values into its texts and recolours them for the row's league or for the
// user's own row; a reference that is empty is skipped. SetAccent and ShowAsOwnRow both colour the
// disc and the rank, so whichever runs last decides those two.
void PlayerLeagueItem::InitValues(int rank, const std::string& userName,
                                  const std::string& organisation, int points) {
    if (auto* t = rankText.get())
        t->set_text(std::to_string(rank));
    if (auto* t = userNameText.get())
        t->set_text(standings::CleanName(userName));
    if (auto* t = orgText.get())
        t->set_text(organisation);
    if (auto* t = pointsText.get())
        t->set_text(std::to_string(points));
}

void PlayerLeagueItem::SetAccent(engine::Color color) {
    if (auto* badge = rankBadge.get())
        badge->color = color;
    if (auto* t = rankText.get())
        t->color = look::Ink();
}

void PlayerLeagueItem::ShowAsOwnRow() {
    const engine::Color ink = look::Ink();
    for (const auto& text : {userNameText, pointsText})
        if (auto* t = text.get())
            t->color = ink;
    if (auto* t = orgText.get())
        t->color = look::InkSecondary();
    if (auto* badge = rankBadge.get())
        badge->color = ink;
    if (auto* t = rankText.get())
        t->color = engine::Color::white();
}

}  // namespace game
