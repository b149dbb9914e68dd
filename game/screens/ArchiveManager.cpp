// The league archive: request, month headings, league blocks and their rows.
#include "game/screens/ArchiveManager.h"

#include <vector>

#include "engine/engine.h"
#include "engine/json_record.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "engine/web_request.h"
#include "game/backend/APIManager.h"
#include "game/screens/LeagueElementArchive.h"
#include "game/screens/StandingsRules.h"
#include "game/shell/UIManager.h"

namespace game {

// Fetches the archived league tables and rebuilds the list under contentParent from them.
// LoadArchiveLeague empties the list and sends the request; the reply handler opens the archive
// screen, turns the reply into records and passes the three months one by one to DisplayMonth.
// That adds a heading and then a block per league, and each block receives its ranked rows. The
// empty notice is settled last, from what the list then holds.
ArchiveManager* ArchiveManager::ins = nullptr;

void ArchiveManager::on_create() {
    ins = this;
}

void ArchiveManager::on_destroy() {
    // Another instance may have registered itself since, and its pointer must survive this one's
    // end.
    if (ins == this)
        ins = nullptr;
}

void ArchiveManager::LoadArchiveLeague() {
    // Clearing comes before the request, so old tables are gone while the reply is awaited.
    ClearList();
    if (APIManager::ins == nullptr) {
        engine::log_error("ArchiveManager: no APIManager in the scene, nothing is loaded");
        return;
    }
    // The reply can arrive after this object is gone; the reference then gives null and the reply
    // is dropped.
    engine::Ref<ArchiveManager> self = this;
    APIManager::ins->ApiRequest(
        ApiRequestType::GetArchiveData,
        [self](const JsonValue& reply) {
            if (auto* m = self.get())
                m->OnArchiveDataLoaded(reply);
        },
        engine::WebForm{}, true);
}

void ArchiveManager::ClearList() {
    if (engine::Object* parent = contentParent.get())
        for (engine::Object* child : parent->children())
            child->destroy();
}

void ArchiveManager::OnArchiveDataLoaded(const JsonValue& reply) {
    if (UIManager::ins)
        UIManager::ins->ShowHideArchive(true);
    const ArchiveLeagueData archive = engine::json::read<ArchiveLeagueData>(reply.ToString());
    if (!archive.success) {
        engine::log("Failed LeaderboardLoaded");
        return;
    }
    const TopPlayers& months = archive.data.top_players;
    DisplayData_Month1(months.month1);
    DisplayData_Month2(months.month2);
    DisplayData_Month3(months.month3);
    // Runs after the three months, because it judges by the list itself. Children already
    // destroyed by ClearList do not count as content, so if all three months begin with an empty
    // league the notice appears.
    if (engine::Object* notice = emptyNotice.get()) {
        engine::Object* parent = contentParent.get();
        bool any = false;
        if (parent)
            for (engine::Object* child : parent->children())
                any = any || !child->is_destroyed();
        notice->set_active(!any);
    }
}

void ArchiveManager::DisplayMonth(const ArchiveMonth& month) {
    std::vector<bool> hasPlayers;
    for (const ArchiveLeagueList& league : month.leagues)
        hasPlayers.push_back(!league.players.empty());
    // A month stops at its first league without players; one whose first league is empty shows
    // nothing, not even its heading.
    const std::size_t shown = standings::ArchiveLeaguesShown(hasPlayers);
    for (std::size_t i = 0; i < shown; ++i) {
        // Example: leagues with 5, 3, 0 and 4 players give two blocks, and the heading goes in
        // before the first; the fourth league is not reached.
        if (i == 0)
            AddTimeFrame(month.months);
        AddLeagueElement(month.leagues[i].league, month.leagues[i]);
    }
}

void ArchiveManager::AddTimeFrame(const Months& months) {
    engine::Object* parent = contentParent.get();
    if (parent == nullptr || !archiveTimeTemplate)
        return;
    engine::Object* heading = engine::Engine::current().instantiate(archiveTimeTemplate, parent);
    engine::Object* first = heading ? heading->child(0) : nullptr;
    if (auto* text = first ? first->get<engine::Text>() : nullptr)
        text->set_text(months.from + " - " + months.to);
}

void ArchiveManager::AddLeagueElement(const std::string& league, const ArchiveLeagueList& entry) {
    engine::Object* parent = contentParent.get();
    if (parent == nullptr || !archiveElementTemplate)
        return;
    engine::Object* o = engine::Engine::current().instantiate(archiveElementTemplate, parent);
    auto* block = o ? o->get<LeagueElementArchive>() : nullptr;
    if (block == nullptr) {
        engine::log_error("ArchiveManager: the block template has no LeagueElementArchive");
        return;
    }
    block->InitValues(league);
    // Ranks restart at 1 in each league and follow the order of the reply; nothing is sorted here,
    // so three players get 1, 2 and 3 as they come.
    int rank = 1;
    for (const ArchivePlayer& player : entry.players)
        block->AddPlayerInList(rank++, archiveListElementTemplate, player);
}

}  // namespace game
