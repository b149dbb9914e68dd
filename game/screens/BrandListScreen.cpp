// Layout of the brand grid, its row template and its empty notice.
#include "game/screens/BrandListScreen.h"

#include "engine/decor.h"
#include "engine/engine.h"
#include "game/screens/BrandItem.h"
#include "game/screens/BrandListManager.h"
#include "game/screens/StandingsLook.h"
#include "game/shell/Palette.h"
#include "game/shell/UIManager.h"

namespace game {

using namespace standings_look;

namespace {

// Lays out the brand grid: a tile builder, a row template made of two tiles, and the screen that
// hands the template, list and notice to its BrandListManager. Tiles are built hidden and without
// content; BrandLogo's SetData later switches them on. The row template and the scroll list share
// the width of 984.
constexpr float kTileWidth = 476;
constexpr float kTileHeight = 320;

BrandLogo* Tile(engine::Object* row, const std::string& name, float left) {
    engine::Object* tile = Node(row, name);
    Place(tile, left, 0, kTileWidth, kTileHeight);
    Panel(tile, engine::Color::white(), 24);
    auto* shadow = tile->add<engine::Shadow>();
    shadow->color = look::Shadow(97 / 255.0f);
    auto* logo = tile->add<BrandLogo>();
    logo->button = tile->add<engine::Button>();

    engine::Object* disc = Node(tile, "Disc");
    Place(disc, (kTileWidth - 232) / 2, 28, 232, 232);
    Panel(disc, look::Plate(), 116)->raycast_target = false;
    engine::Object* picture = Node(tile, "LogoContainer");
    Place(picture, (kTileWidth - 220) / 2, 34, 220, 220);
    logo->logoContainer = picture->add<engine::Image>();
    logo->logoContainer->preserve_aspect = true;
    logo->logoContainer->raycast_target = false;
    picture->set_active(false);
    logo->titleText = LabelAt(tile, "Title", "", kHeading, true, engine::TextAlign::Center,
                              look::Ink(), 16, 28, kTileWidth - 32, 232);
    logo->titleText->object().set_active(false);
    logo->caption = LabelAt(tile, "Hint", "", 26, true, engine::TextAlign::Center,
                            look::InkSecondary(), 0, 266, kTileWidth, 40);
    tile->set_active(false);
    return logo;
}

}  // namespace

engine::Template BrandItemTemplate() {
    return [](engine::Object* parent) {
        engine::Object* row = Node(parent, "BrandItem");
        PlaceRow(row, 0, 0, 0, kTileHeight);
        auto* item = row->add<BrandItem>();
        item->brandLogo.push_back(Tile(row, "BrandLogo", 0));
        // The order of these two calls fixes the slot numbers, left 0 and right 1. The right tile
        // starts at 984 - 476 = 508, leaving a gap of 32.
        item->brandLogo.push_back(Tile(row, "BrandLogo", 984 - kTileWidth));
        return row;
    };
}

BrandListManager* BuildBrandListScreen(engine::Object* container) {
    engine::Object* screen = Node(container, "BrandListScreen");
    Stretch(screen);
    Backdrop(screen);
    return screen->add_with<BrandListManager>([&](BrandListManager& m) {
        BackButton(screen, "Back")->on_click.add([] {
            if (UIManager::ins)
                UIManager::ins->ShowHideBrandList(false);
        });
        LabelAt(screen, "Caption", "BRAND DUEL", kCaption, true, engine::TextAlign::Left,
                look::Teal(), 188, 62, 600, 36);
        LabelAt(screen, "Title", "Choose a brand", kTitle, true, engine::TextAlign::Left,
                engine::Color::white(), 188, 96, 800, 76);
        LabelAt(screen, "Subtitle", "You will duel the dealers who sell it", kBody, false,
                engine::TextAlign::Left, look::TextSecondary(), 48, 204, 984, 48);

        // The manager hides this when a load starts and shows it when the reply has no brands.
        m.noBrandMsg = Notice(screen, "NoBrandMsg", "No brands to show",
                              "The brand list is empty or could not be loaded.", 320);

        m.listParent = ScrollList(screen, "BrandGrid", 48, 290, 984, 0, 32);
        m.listItemTemplate = BrandItemTemplate();
    });
}

}  // namespace game
