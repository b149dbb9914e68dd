// The brand grid's pick, pressed as a user would.
#include "game/screens/ScreensDriver.h"

#include <nlohmann/json.hpp>

#include "engine/driver.h"
#include "game/screens/BrandListManager.h"
#include "game/screens/BrandLogo.h"

namespace game {

namespace {

// Finds a brand by its exact title among the grid's logos and presses the logo's own button. The
// first match ends the search, so a second logo with the same title is not pressed. A missing or
// non-text name, no grid manager, or no match ends in fail.
void CmdBrand(engine::Engine&, const nlohmann::json& command, nlohmann::ordered_json& answer) {
    auto fail = [&answer](const std::string& error) { engine::driver_fail(answer, error); };
    auto name = command.find("name");
    if (name == command.end() || !name->is_string())
        return fail("brand needs \"name\": a brand's title in the brand grid");
    if (BrandListManager* m = BrandListManager::ins) {
        for (const auto& item : m->brandList) {
            if (!item)
                continue;
            for (const auto& logo : item->brandLogo) {
                // The logo must also be active in the hierarchy, so a brand on a hidden screen
                // counts as not shown.
                if (logo && logo->button && logo->data.title == name->get<std::string>() &&
                    logo->object().active_in_hierarchy()) {
                    logo->button->press();
                    return;
                }
            }
        }
    }
    fail("no logo of brand " + name->get<std::string>() + " is shown");
}

}  // namespace

void RegisterScreensDriverCommands() {
    engine::register_driver_command("brand", CmdBrand);
}

}  // namespace game
