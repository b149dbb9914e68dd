// LeagueElementArchive: one league block of the archive: the tier's coloured band and its rows.
#pragma once

#include <string>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "game/screens/StandingsRecords.h"
#include "game/shell/Palette.h"

namespace game {

class LeagueElementArchive : public engine::Behaviour {
  public:
    engine::Ref<engine::Text> leagueType;
    engine::Ref<engine::Image> leagueTypeBG;
    engine::ObjectRef playerItemParent;
    // The block's colour: the tier's once InitValues knows it, the template's until then.
    engine::Color col = look::TextMuted();
    // The tier's medal on the band (shown for the five tiers only).
    engine::Ref<engine::Image> medal;

    // Names the tier by the league text's first word, in any case, and colours the band.
    void InitValues(const std::string& leagueTypeText);
    // Adds one player row, made from rowTemplate under playerItemParent.
    void AddPlayerInList(int rank, const engine::Template& rowTemplate, const ArchivePlayer& pdata);
};

}  // namespace game
