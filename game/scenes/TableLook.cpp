// Pictures made in code for the timer ring and the result screen, put on the match screens.
#include "game/scenes/TableLook.h"

#include <cstdint>

#include "engine/decor.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "game/scenes/LookKit.h"
#include "game/scenes/MatchTable.h"
#include "game/shell/UIManager.h"

namespace game {
namespace {

void Picture(engine::Object* o, const engine::PictureRef& p, engine::Color tint) {
    if (!o)
        return;
    if (auto* img = o->get<engine::Image>()) {
        img->picture = p;
        img->color = tint;
        img->corner_radius = 0;
    }
}

}  // namespace

void DressMatchScreens(UIManager& ui) {
    if (engine::Object* table = ui.gamePlayContainer.get()) {
        engine::PictureRef ring = kit::RingPicture(132, 14);
        Picture(table->find("Timers/TimerTopStatic"), ring, kit::Hex("#213859"));
        Picture(table->find("Timers/TimerTop"), ring, kit::Hex("#19C3B1"));
    }
    engine::Object* result = ui.winLoseContainer.get();
    if (!result)
        return;
    if (auto* bg = result->get<engine::Image>(); bg && !result->get<engine::Gradient>()) {
        bg->color = engine::Color::white();
        kit::Gradient(result, kit::Hex("#16304F"), kit::Hex("#0A1322"));
    }
    if (engine::Object* star = result->find("WinPanel/Star")) {
        // The star's own disc gives way to rays, the star and the game's mark in its middle.
        if (auto* img = star->get<engine::Image>())
            img->color = engine::Color::clear();
        engine::Object* rays = kit::At(star, "Rays", -300, -300, 1000, 1000);
        kit::Panel(rays, kit::Hex("#FFC04C", 0.45f), 0)->picture = kit::RaysPicture(500, 9);
        engine::Object* face = kit::At(star, "Face", 0, 0, 400, 400);
        Picture(face, nullptr, {});
        kit::Panel(face, kit::Hex("#FFC04C"), 0)->picture = kit::StarPicture(400);
        engine::Object* disc = kit::At(star, "Disc", 130, 140, 140, 140);
        kit::Panel(disc, kit::Hex("#0F1B2D"), 70);
        disc->add_with<engine::Outline>([](engine::Outline& l) {
            l.color = kit::Hex("#FFE3A3");
            l.width = 5;
        });
        kit::Label(disc, "Bolt", "\u26A1", 72, true, kit::Hex("#19C3B1"), engine::TextAlign::Center,
                   0, 0, 140, 140);
    }
    if (engine::Object* confetti = result->find("StarParticles")) {
        const char* colors[] = {"#19C3B1", "#FFC04C", "#E5484D", "#2EB872", "#FFFFFF", "#6EE7D8"};
        std::uint32_t seed = 12345;
        auto next = [&seed](int n) {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
        };
        for (int i = 0; i < 34; ++i) {
            bool tall = next(2) == 0;
            float w = tall ? 14.0f + next(8) : 26.0f + next(14),
                  h = tall ? 30.0f + next(14) : 14.0f + next(8);
            engine::Object* bit =
                kit::At(confetti, "Confetti", 30.0f + next(1020), 40.0f + next(640), w, h);
            kit::Panel(bit, kit::Hex(colors[next(6)], 0.55f + next(40) / 100.0f), 4);
        }
    }
}

}  // namespace game
