// The brand grid: request, rows of two, logo downloads and the pick.
#include "game/screens/BrandListManager.h"

#include "engine/engine.h"
#include "engine/json_record.h"
#include "engine/log.h"
#include "game/backend/APIManager.h"
#include "game/model/MatchSeams.h"
#include "game/screens/StandingsRecords.h"
#include "game/screens/StandingsRules.h"
#include "game/shell/UIManager.h"

namespace game {

// Loads the brands, lays them out two to a row and passes the picked one on. The reply handler
// fills each tile with its brand first, then starts its logo download and subscribes to its press.
// A press stores the brand through MatchSeams and swaps this screen for the choice of game type.
// Rows are destroyed and made anew on each load, never refilled.
BrandListManager* BrandListManager::ins = nullptr;

void BrandListManager::on_create() {
    ins = this;
}

void BrandListManager::on_destroy() {
    if (ins == this)
        ins = nullptr;
}

void BrandListManager::LoadBrandList() {
    // A notice left by an earlier load must not stand while a new reply is awaited.
    if (auto* msg = noBrandMsg.get())
        msg->set_active(false);
    ClearList();
    if (APIManager::ins == nullptr) {
        engine::log_error("BrandListManager: no APIManager in the scene, nothing is loaded");
        return;
    }
    engine::Ref<BrandListManager> self = this;
    APIManager::ins->ApiRequest(
        ApiRequestType::GetBrandList,
        [self](const JsonValue& reply) {
            if (auto* m = self.get())
                m->OnBrandListLoaded(reply);
        },
        std::nullopt, false);
}

void BrandListManager::ClearList() {
    if (engine::Object* parent = listParent.get())
        for (engine::Object* child : parent->children())
            child->destroy();
    // The references go together with the row objects, so the vector holds only rows of the
    // current load.
    brandList.clear();
}

// Gives null when the parent or template is missing or the template lacks a BrandItem; the caller
// then stops filling the grid.
BrandItem* BrandListManager::AddRow() {
    engine::Object* parent = listParent.get();
    if (parent == nullptr || !listItemTemplate)
        return nullptr;
    engine::Object* o = engine::Engine::current().instantiate(listItemTemplate, parent);
    BrandItem* row = o ? o->get<BrandItem>() : nullptr;
    if (row == nullptr) {
        engine::log_error("BrandListManager: the row template has no BrandItem");
        return nullptr;
    }
    brandList.push_back(row);
    return row;
}

void BrandListManager::OnBrandListLoaded(const JsonValue& reply) {
    const BrandList list = engine::json::read<BrandList>(reply.ToString());
    if (list.data.empty()) {
        if (auto* msg = noBrandMsg.get())
            msg->set_active(true);
        return;
    }
    // The first row is made ahead of the loop, after the empty case has returned, so an empty list
    // leaves no blank row.
    BrandItem* row = AddRow();
    for (std::size_t i = 0; i < list.data.size() && row; ++i) {
        const auto [rowIndex, slot] = standings::BrandSlot(i);
        // Example: five brands start rows at indices 0, 2 and 4. The fifth takes the left slot and
        // the right tile of its row stays hidden.
        if (i > 0 && slot == 0)
            row = AddRow();
        if (row == nullptr)
            break;
        if (static_cast<std::size_t>(slot) >= row->brandLogo.size())
            continue;
        BrandLogo* logo = row->brandLogo[static_cast<std::size_t>(slot)].get();
        if (logo == nullptr)
            continue;
        // SetData goes first because SetImage falls back on the stored title when no picture
        // arrives.
        logo->SetData(list.data[i]);
        SetLogo(list.data[i].logo_url, logo);
        engine::Ref<BrandListManager> self = this;
        logo->OnLogoClicked.add([self](const std::string& brandName) {
            if (auto* m = self.get())
                m->OnLogoClicked(brandName);
        });
    }
}

void BrandListManager::SetLogo(std::string url, engine::Ref<BrandLogo> button) {
    start_routine(SetLogoRoutine(std::move(url), button));
}

// The parameters are taken by value on purpose: the routine outlives the reply handler's local
// list, so a reference to the address text would dangle after the first wait.
engine::Routine BrandListManager::SetLogoRoutine(std::string url, engine::Ref<BrandLogo> button) {
    co_await engine::NextFrame{};
    // Nothing to download; SetData has already put the title in the logo's place.
    if (url.empty())
        co_return;
    LoadImage(url, [button](engine::PictureRef picture) {
        if (BrandLogo* logo = button.get())
            logo->SetImage(picture);
    });
}

void BrandListManager::OnLogoClicked(const std::string& brandName) {
    if (MatchSeams::SetBrandName)
        MatchSeams::SetBrandName(brandName);
    if (UIManager::ins) {
        UIManager::ins->ShowHideGameType(true);
        UIManager::ins->ShowHideBrandList(false);
    }
}

}  // namespace game
