// BrandListManager: the operator's car brands as a grid of logos, two per row; picking one fixes
// the brand whose players can be invited and moves on to the choice of match type.
#pragma once

#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/routine.h"
#include "game/backend/ExtendedBehavior.h"
#include "game/screens/BrandItem.h"

namespace game {

class JsonValue;

class BrandListManager : public ExtendedBehavior {
  public:
    static BrandListManager* ins;

    engine::Template listItemTemplate;
    engine::ObjectRef listParent;
    engine::ObjectRef noBrandMsg;
    std::vector<engine::Ref<BrandItem>> brandList;

    void on_create() override;
    // Loads the list once, on the manager's first frame.
    void on_start() override { LoadBrandList(); }
    void on_destroy() override;

    void LoadBrandList();
    void OnBrandListLoaded(const JsonValue& reply);
    // The pick: hands the brand to the invite list and opens the match-type choice.
    void OnLogoClicked(const std::string& brandName);

  private:
    void ClearList();
    BrandItem* AddRow();
    // Waits to the end of the frame, then downloads the logo into the button.
    void SetLogo(std::string url, engine::Ref<BrandLogo> button);
    engine::Routine SetLogoRoutine(std::string url, engine::Ref<BrandLogo> button);
};

}  // namespace game
