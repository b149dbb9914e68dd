// The current league: request, header, medal and the table with the user's own row marked.
#include "game/screens/LeagueManager.h"

#include <vector>

#include "engine/engine.h"
#include "engine/json_record.h"
#include "engine/log.h"
#include "engine/web_request.h"
#include "game/backend/APIManager.h"
#include "game/backend/UserProfileManager.h"
#include "game/screens/PlayerLeagueItem.h"
#include "game/screens/StandingsLook.h"
#include "game/screens/StandingsRecords.h"
#include "game/screens/StandingsRules.h"
#include "game/shell/UIManager.h"

namespace game {

LeagueManager* LeagueManager::ins = nullptr;

void LeagueManager::on_create() {
    ins = this;
}

void LeagueManager::on_destroy() {
    if (ins == this)
        ins = nullptr;
}

void LeagueManager::LoadLeagueTable() {
    ClearList();
    if (APIManager::ins == nullptr) {
        engine::log_error("LeagueManager: no APIManager in the scene, nothing is loaded");
        return;
    }
    engine::WebForm form;
    form.add_field("user_id", UserProfileManager::ins ? UserProfileManager::ins->GetUserId() : "");
    engine::Ref<LeagueManager> self = this;
    APIManager::ins->ApiRequest(
        ApiRequestType::GetLeagueData,
        [self](const JsonValue& reply) {
            if (auto* m = self.get())
                m->OnLeageDataLoaded(reply);
        },
        std::move(form), true);
}

void LeagueManager::ClearList() {
    engine::Object* parent = listParent.get();
    if (parent == nullptr)
        return;
    // Every row goes, also while the league container is hidden (as it is when the league is
    // opened again after closing it); finding only rows active in the hierarchy would keep the
    // old table and add the new one below it.
    std::vector<PlayerLeagueItem*> rows;
    parent->get_all_in_children<PlayerLeagueItem>(rows, true);
    for (PlayerLeagueItem* row : rows)
        row->object().destroy();
}

void LeagueManager::OnLeageDataLoaded(const JsonValue& reply) {
    const std::string text = reply.ToString();
    engine::debug_log(text);
    const League league = engine::json::read<League>(text);
    if (!league.success) {
        engine::log("Failed LeageDataLoaded");
        return;
    }
    const LeagueData& data = league.data;
    if (auto* t = leagueResetDate.get())
        t->set_text(data.count_down_date);
    InitValues(standings::Trim(data.my_detail.player_name), standings::Trim(data.league_name),
               std::to_string(data.my_detail.userRank), std::to_string(data.my_detail.score));

    std::vector<PlayerLeagueItem*> rows;
    engine::Object* parent = listParent.get();
    // A table with fewer top players than rows to show shows the players there are.
    const std::size_t shown =
        std::min(static_cast<std::size_t>(std::max(itemTodisplay, 0)), data.top_rank_list.size());
    for (std::size_t i = 0; i < shown && parent && itemTemplate; ++i) {
        const TopRankList& player = data.top_rank_list[i];
        engine::Object* o = engine::Engine::current().instantiate(itemTemplate, parent);
        auto* row = o ? o->get<PlayerLeagueItem>() : nullptr;
        if (row == nullptr) {
            engine::log_error("LeagueManager: the row template has no PlayerLeagueItem");
            break;
        }
        row->InitValues(static_cast<int>(i) + 1, player.player_name,
                        standings::ToUpper(player.organization_name), player.score);
        // The podium wears gold, silver and bronze; the other ranks the plain track.
        const int rank = static_cast<int>(i) + 1;
        if (rank <= 3)
            row->SetAccent(standings_look::PodiumColor(rank));
        rows.push_back(row);
    }
    // The user's own row stands out when it is one of the shown top ten; a rank below 1 or past
    // the rows shown marks nothing.
    if (auto own = standings::HighlightedRow(data.my_detail.userRank, rows.size())) {
        PlayerLeagueItem* row = rows[*own];
        if (auto* image = row->object().get<engine::Image>())
            image->color = *engine::parse_html_color("#FFC04C");
        row->ShowAsOwnRow();
    }
    if (engine::Object* notice = emptyNotice.get())
        notice->set_active(rows.empty());
    // A rank below 1, or one in a table with nobody in it, places the user nowhere: the chip
    // shows a dash rather than "1" beside "No players yet".
    if (engine::Text* t = userRank.get(); t && (rows.empty() || data.my_detail.userRank < 1))
        t->set_text("\u2013");
    if (UIManager::ins)
        UIManager::ins->ShowHideLeague(true);
}

void LeagueManager::InitValues(const std::string& name, const std::string& medalTypeText,
                               const std::string& rank, const std::string& points) {
    const std::string word = standings::FirstWord(medalTypeText);
    if (auto* t = medalType.get())
        t->set_text(word);
    if (auto* t = userName.get())
        t->set_text(name);
    if (auto* t = userRank.get())
        t->set_text(rank);
    if (auto* t = userPoints.get())
        t->set_text(points);

    const std::string lower = standings::ToLower(word);
    const engine::PictureRef* picture = lower == "bronze"    ? &medalIconBronze
                                        : lower == "silver"  ? &medalIconSilver
                                        : lower == "gold"    ? &medalIconGold
                                        : lower == "diamond" ? &medalIconDiamond
                                        : lower == "ruby"    ? &medalIconRuby
                                                             : nullptr;
    if (picture)
        if (auto* icon = medalIcon.get())
            icon->picture = *picture;
    // The tier's colour carries the header; an unknown word keeps the colours as they were.
    if (const auto tier = standings::TierOf(word)) {
        const engine::Color colour = standings_look::TierColor(*tier);
        if (auto* t = medalType.get())
            t->color = colour;
        for (const auto& ref : tierTinted)
            if (auto* image = ref.get())
                image->color = engine::Color{colour.r, colour.g, colour.b, image->color.a};
    }
}

}  // namespace game
