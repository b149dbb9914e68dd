// One archive league block: tier, colour and rows.
#include "game/screens/LeagueElementArchive.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "game/screens/PlayerLeagueItem.h"
#include "game/screens/StandingsLook.h"
#include "game/screens/StandingsRules.h"

namespace game {

// Fills one league block of the archive: InitValues turns the league text into a tier and dresses
// the band, and AddPlayerInList adds the rows. InitValues has to come first, because a row takes
// its accent from col when it is added and is not recoloured later. Text that names no tier leaves
// title, medal and col as they were.
void LeagueElementArchive::InitValues(const std::string& leagueTypeText) {
    if (const auto tier = standings::TierOf(leagueTypeText)) {
        if (auto* t = leagueType.get())
            t->set_text(standings::TierTitle(*tier));
        col = standings_look::TierColor(*tier);
        if (auto* m = medal.get()) {
            m->picture = standings_look::MedalPicture(*tier);
            m->object().set_active(true);
        }
    }
    if (auto* bg = leagueTypeBG.get())
        bg->color = col;
}

void LeagueElementArchive::AddPlayerInList(int rank, const engine::Template& rowTemplate,
                                           const ArchivePlayer& pdata) {
    engine::Object* parent = playerItemParent.get();
    if (parent == nullptr || !rowTemplate)
        return;
    engine::Object* o = engine::Engine::current().instantiate(rowTemplate, parent);
    auto* row = o ? o->get<PlayerLeagueItem>() : nullptr;
    if (row == nullptr) {
        engine::log_error("LeagueElementArchive: the row template has no PlayerLeagueItem");
        return;
    }
    // The rank comes from the caller; nothing here sorts or counts the rows.
    row->InitValues(rank, pdata.player_name, pdata.organization_name, pdata.score);
    row->SetAccent(col);
}

}  // namespace game
