// The leaderboard screen: scope loads, ranks, sorts and the sliding sort menu.
#include "game/screens/LeaderBoardManager.h"

#include <string>

#include "engine/engine.h"
#include "engine/json_record.h"
#include "engine/log.h"
#include "engine/tween.h"
#include "engine/web_request.h"
#include "game/backend/APIManager.h"
#include "game/backend/AuthSession.h"
#include "game/backend/UserProfileManager.h"
#include "game/screens/StandingsRecords.h"
#include "game/screens/StandingsRules.h"
#include "game/shell/Palette.h"

namespace game {

// Loads the leaderboard of one scope, builds a row per player, ranks the rows and shows them in
// the chosen order. A load clears the old rows and sends the request; the reply handler fills new
// rows, ranks them, reapplies the user's sort and then swaps the scope choice for the listing.
// leaderBoardList is shared by all these steps and its order is the display order. currentScope
// and currentSort outlast a load, so coming back can repeat it.
LeaderBoardManager* LeaderBoardManager::ins = nullptr;

namespace {

// Takes the same number that is sent as leader_board_type; an unknown one gives an empty heading.
const char* ScopeTitle(int game) {
    switch (game) {
        case 1:
            return "Solo play";
        case 2:
            return "Dealership";
        case 3:
            return "Brand";
        case 4:
            return "Varnholt group";
        default:
            return "";
    }
}

// Whose board a scope shows, from the signed-in employee's record and look-up: the brand board
// lists the dealers of the brands the user's dealership sells, and says which.
std::string ScopeSubtitle(int game) {
    UserProfileManager* pm = UserProfileManager::ins;
    const auto& record = pm ? pm->GetUserDetail() : std::nullopt;
    switch (game) {
        case 1:
            return "Duels against the computer";
        case 2:
            if (record && !record->organization.title.empty())
                return "Colleagues at " + standings::Trim(record->organization.title);
            return "Your colleagues at the dealership";
        case 3: {
            const std::vector<std::string>& brands = AuthSession::ins().DealershipBrands();
            if (brands.empty())
                return "Dealers of the brands you sell";
            std::string names;
            for (std::size_t i = 0; i < brands.size(); ++i)
                names += (i == 0 ? "" : i + 1 == brands.size() ? " and " : ", ") + brands[i];
            return "Dealers of " + names;
        }
        case 4:
            return "Everyone in the group";
        default:
            return "";
    }
}

void Wire(const engine::Ref<engine::Button>& button, LeaderBoardManager* self,
          void (LeaderBoardManager::*action)()) {
    // An absent button is skipped. The handler holds a reference rather than the bare pointer, so
    // a press after the manager is gone does nothing.
    if (auto* b = button.get()) {
        engine::Ref<LeaderBoardManager> ref = self;
        b->on_click.add([ref, action] {
            if (auto* m = ref.get())
                (m->*action)();
        });
    }
}

}  // namespace

void LeaderBoardManager::on_create() {
    ins = this;
    Wire(soloPlay, this, &LeaderBoardManager::SoloPlayLeaderBoard);
    Wire(dealership, this, &LeaderBoardManager::DealershipLeaderBoard);
    Wire(brand, this, &LeaderBoardManager::BrandLeaderBoard);
    Wire(varnholt, this, &LeaderBoardManager::VarnholtLeaderBoard);
    Wire(sortByButton, this, &LeaderBoardManager::ShowBottomPanel);
}

void LeaderBoardManager::on_enable() {
    // The first enable is the screen's creation; later ones are the user coming back to it.
    if (!enabledOnce_) {
        enabledOnce_ = true;
        return;
    }
    // Only an open listing is refreshed. With scope 2 on show, coming back requests scope 2 again;
    // on the scope choice, or before a scope was picked, nothing is sent.
    engine::Object* listing = leaderBoardListingScreen.get();
    if (currentScope != 0 && listing && listing->active_self())
        LoadLeatherboard(currentScope);
}

void LeaderBoardManager::on_destroy() {
    if (ins == this)
        ins = nullptr;
}

void LeaderBoardManager::LoadLeatherboard(int game) {
    ClearList();
    leaderBoardList = PlayerValueList{};
    currentScope = game;
    if (auto* t = scopeTitle.get())
        t->set_text(ScopeTitle(game));
    if (auto* t = scopeSubtitle.get())
        t->set_text(ScopeSubtitle(game));
    if (APIManager::ins == nullptr) {
        engine::log_error("LeaderBoardManager: no APIManager in the scene, nothing is loaded");
        return;
    }
    engine::WebForm form;
    form.add_field("leader_board_type", std::to_string(game));
    engine::Ref<LeaderBoardManager> self = this;
    APIManager::ins->ApiRequest(
        ApiRequestType::GetLeaderboard,
        [self](const JsonValue& reply) {
            if (auto* m = self.get())
                m->OnLeaderboardLoaded(reply);
        },
        std::move(form), true);
}

// Destroys just the rows this manager made, leaving other children of the content parent alone.
// Rows already gone are skipped, and the references are dropped last because the loop needs them.
void LeaderBoardManager::ClearList() {
    engine::debug_log("Clear List Called ");
    for (const auto& ref : leaderBoardList) {
        if (PlayerValue* row = ref.get())
            row->object().destroy();
    }
    leaderBoardList.clear();
}

void LeaderBoardManager::OnLeaderboardLoaded(const JsonValue& reply) {
    const Leaderboard board = engine::json::read<Leaderboard>(reply.ToString());
    // A failed reply returns before DisplayRankingList, so it does not switch screens.
    if (!board.success) {
        engine::log("Failed LeaderboardLoaded");
        return;
    }
    engine::Object* parent = leaderBoardContentParent.get();
    for (const LeaderboardData& entry : board.data) {
        if (!leaderBoardTemplate || parent == nullptr)
            break;
        engine::Object* rowObject =
            engine::Engine::current().instantiate(leaderBoardTemplate, parent);
        PlayerValue* row = rowObject ? rowObject->get<PlayerValue>() : nullptr;
        if (row == nullptr) {
            engine::log_error("LeaderBoardManager: the row template has no PlayerValue");
            continue;
        }
        row->nameValue = standings::CleanName(entry.player_name);
        row->playedValue = entry.played;
        row->wonValue = entry.won;
        row->percentageValue = standings::WinPercentage(entry.won, entry.played);
        row->InitValue();
        leaderBoardList.push_back(row);
    }
    // A list loaded afresh keeps the sort the user chose.
    const standings::SortKey chosen = currentSort;
    // Ranking re-sorts the list, so the chosen sort has to come after it. Rows can then stand in
    // another order while still carrying the rank earned by win percentage.
    AssignRank();
    if (chosen != standings::SortKey::Rank)
        Sort(chosen);
    DisplayRankingList();
}

// A rank is the row's position after the sort by win percentage, so rows with equal percentages
// get consecutive numbers, not a shared one. InitValue runs again here because the rank was not
// yet known when the row was filled.
void LeaderBoardManager::AssignRank() {
    SortByWinPercentage();
    int rank = 1;
    for (const auto& ref : leaderBoardList) {
        if (PlayerValue* row = ref.get()) {
            row->rankValue = rank;
            row->InitValue();
        }
        // Counts even when the row is gone: with the second of three missing, the others get 1 and
        // 3.
        ++rank;
    }
    SortByRank();
}

void LeaderBoardManager::Sort(standings::SortKey key) {
    SortPlayerValues(leaderBoardList, key);
    // Must be set before MarkCurrentSort, which reads it to pick the highlighted choice.
    currentSort = key;
    MarkCurrentSort();
    SetListOnUI();
}

void LeaderBoardManager::MarkCurrentSort() {
    const auto current = static_cast<std::size_t>(currentSort);
    for (std::size_t i = 0; i < sortChoiceFaces.size(); ++i)
        if (engine::Image* face = sortChoiceFaces[i].get())
            face->color = i == current ? look::Teal(64 / 255.0f) : look::Track();
    for (std::size_t i = 0; i < sortChoiceMarks.size(); ++i)
        if (engine::Object* mark = sortChoiceMarks[i].get())
            mark->set_active(i == current);
    if (sortColumnColors.size() == 2)
        for (std::size_t i = 0; i < sortColumnHeads.size(); ++i)
            if (engine::Text* head = sortColumnHeads[i].get())
                head->color = sortColumnColors[i == current ? 1 : 0];
}

void LeaderBoardManager::SetListOnUI() {
    RestackPlayerValues(leaderBoardList);
    // Choosing a sort thus also shuts the menu; a load that reapplies a sort passes through here
    // too.
    CloseBottomPanel();
}

void LeaderBoardManager::DisplayMainLeaderBoard() {
    if (auto* o = leaderBoardListingScreen.get())
        o->set_active(false);
    if (auto* o = leaderBoardScreenMain.get())
        o->set_active(true);
}

void LeaderBoardManager::DisplayRankingList() {
    if (auto* o = leaderBoardListingScreen.get())
        o->set_active(true);
    // Judged by the rows actually made, so it also shows when the row template was unusable.
    if (auto* o = emptyNotice.get())
        o->set_active(leaderBoardList.empty());
    if (auto* o = leaderBoardScreenMain.get())
        o->set_active(false);
}

void LeaderBoardManager::ShowBottomPanel() {
    if (engine::Object* menu = sortByMenu.get())
        engine::tween::anchored_position(menu, {0, 0}, 0.3f);
    if (engine::Object* o = sortDismiss.get())
        o->set_active(true);
}

void LeaderBoardManager::CloseBottomPanel() {
    if (engine::Object* menu = sortByMenu.get())
        engine::tween::anchored_position(menu, {0, -341}, 0.3f);
    if (engine::Object* o = sortDismiss.get())
        o->set_active(false);
}

}  // namespace game
