// The SDL adapter in a real window: drawing order, colours, rounded panels, bold text, radial
// fills, clipping, pointer input from real SDL events, and the screenshot itself.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <functional>
#include <utility>

#include "engine/decor.h"
#include "engine/engine.h"
#include "engine/sdl/tree_renderer.h"
#include "engine/sdl/window.h"
#include "engine/ui.h"
#include "tests/window/png_check.h"

namespace {

using engine::Color;
using engine::Object;

Object* stretch(engine::Engine& e, const char* name, Object* parent = nullptr) {
    Object* o = e.create(name, parent);
    o->rect().anchor_min = {0, 0};
    o->rect().anchor_max = {1, 1};
    o->rect().size_delta = {0, 0};
    return o;
}

Object* box(engine::Engine& e, const char* name, Object* parent, engine::Vec2 pos,
            engine::Vec2 size, Color c, float radius = 0) {
    Object* o = e.create(name, parent);
    o->rect().anchored_position = pos;
    o->set_size(size);
    auto* img = o->add<engine::Image>();
    img->color = c;
    img->corner_radius = radius;
    return o;
}

std::string shot(const std::string& name) {
    std::filesystem::create_directories(DUELVANE_SCREENSHOTS);
    return std::string(DUELVANE_SCREENSHOTS) + "/" + name;
}

TEST(Adapter, DrawsTheTreeInChildOrderAndSavesTheCanvas) {
    engine::Engine eng;
    engine::sdl::Window win(eng, {"adapter", 540, 960, false});
    ASSERT_TRUE(win.ok());
    Object* root = stretch(eng, "Canvas");
    auto* bg = root->add<engine::Image>();
    bg->color = *engine::parse_html_color("#0F1B2D");
    // A red panel covered in its lower half by a later (so upper) teal sibling.
    box(eng, "Red", root, {0, 400}, {600, 300}, *engine::parse_html_color("#E5484D"), 24);
    box(eng, "Teal", root, {0, 300}, {600, 200}, *engine::parse_html_color("#19C3B1"), 28);
    Object* card = box(eng, "Card", root, {0, -300}, {800, 500}, Color::white(), 24);
    card->add<engine::Shadow>();
    Object* label = eng.create("Label", card);
    label->set_size({760, 200});
    auto* text = label->add<engine::Text>();
    text->set_text("Car: <b>Kestrel E7</b>");
    text->font_size = 64;
    text->color = *engine::parse_html_color("#0F1B2D");
    Object* ring =
        box(eng, "Ring", root, {0, -750}, {200, 200}, *engine::parse_html_color("#2EB872"));
    auto* ring_img = ring->get<engine::Image>();
    ring_img->fill_method = engine::FillMethod::Radial;
    ring_img->fill_amount = 0.25f;
    // A clipped child: only its part inside the mask shows.
    Object* mask = box(eng, "Mask", root, {-400, -750}, {100, 100}, Color::clear());
    mask->add<engine::RectMask>();
    box(eng, "Wide", mask, {150, 0}, {400, 100}, *engine::parse_html_color("#FFC04C"));

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(win.step(1.0 / 60));
    std::string file = shot("adapter.png");
    ASSERT_TRUE(win.save_screenshot(file));
    windowtest::Png png(file);
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(png.width(), 1080);
    EXPECT_EQ(png.height(), 1920);
    // Canvas y is down: (540, 960) is the centre; anchored y 400 is 560 from the top.
    EXPECT_TRUE(windowtest::near(png.at(540, 460), 0xE5, 0x48, 0x4D));  // red, above the teal
    EXPECT_TRUE(windowtest::near(png.at(540, 640), 0x19, 0xC3, 0xB1));  // teal on top of red
    EXPECT_TRUE(windowtest::near(png.at(20, 20), 0x0F, 0x1B, 0x2D));    // background
    // Rounded corner: the very corner pixel of the red panel shows the background.
    EXPECT_TRUE(windowtest::near(png.at(241, 411), 0x0F, 0x1B, 0x2D, 12));
    // The shadow darkens the background just below the card.
    SDL_Color below = png.at(540, 960 + 300 + 250 + 16);
    EXPECT_LT(below.r + below.g + below.b, 0x0F + 0x1B + 0x2D);
    // Text: dark pixels inside the card's middle band.
    int dark = 0;
    for (int x = 200; x < 880; ++x)
        for (int y = 1230; y < 1290; ++y)
            dark += png.at(x, y).r < 100;
    EXPECT_GT(dark, 500);
    // Radial fill of a quarter: the top-right quadrant is green, the top-left is not.
    EXPECT_TRUE(windowtest::near(png.at(590, 960 + 750 - 50), 0x2E, 0xB8, 0x72));
    EXPECT_TRUE(windowtest::near(png.at(490, 960 + 750 - 50), 0x0F, 0x1B, 0x2D));
    // Clipping: the wide child shows inside its mask and not to the right of it.
    EXPECT_TRUE(windowtest::near(png.at(140 + 45, 960 + 750), 0xFF, 0xC0, 0x4C));
    EXPECT_TRUE(windowtest::near(png.at(140 + 120, 960 + 750), 0x0F, 0x1B, 0x2D));
    EXPECT_GT(png.distinct_colors(), 8u);
}

// The window keeps its last frame and draws again only where the tree changed: after every kind
// of change, what it shows is what a frame drawn whole shows, pixel for pixel.
TEST(Adapter, AFrameDrawnOnlyWhereItChangedShowsWhatAWholeFrameShows) {
    engine::Engine eng;
    engine::sdl::Window win(eng, {"damage", 540, 960, false});
    ASSERT_TRUE(win.ok());
    Object* root = stretch(eng, "Canvas");
    root->add<engine::Image>()->color = *engine::parse_html_color("#0F1B2D");
    Object* card = box(eng, "Card", root, {0, -200}, {700, 500}, Color::white(), 24);
    card->add<engine::Shadow>();
    Object* label = eng.create("Label", card);
    label->set_size({660, 160});
    auto* text = label->add<engine::Text>();
    text->set_text("Range 318 km");
    text->font_size = 56;
    text->color = *engine::parse_html_color("#0F1B2D");
    Object* ring =
        box(eng, "Ring", root, {300, 600}, {160, 160}, *engine::parse_html_color("#2EB872"));
    auto* ring_img = ring->get<engine::Image>();
    ring_img->fill_method = engine::FillMethod::Radial;
    ring_img->fill_amount = 1;
    Object* chip =
        box(eng, "Chip", root, {-300, 500}, {120, 120}, *engine::parse_html_color("#E5484D"), 30);
    engine::sdl::TreeRenderer& tree = win.renderer();

    const std::pair<const char*, std::function<void()>> changes[] = {
        {"nothing", [] {}},
        {"the ring runs down", [&] { ring_img->fill_amount = 0.6f; }},
        {"the chip moves over the card's shadow",
         [&] {
             chip->rect().anchored_position = {-250, 80};
         }},
        {"the text changes", [&] { text->set_text("Range 402 km"); }},
        {"the ring and the chip change together",
         [&] {
             ring_img->fill_amount = 0.2f;
             chip->rect().anchored_position = {-200, 650};
         }},
        {"the chip fades", [&] { chip->get<engine::Image>()->color.a = 0.4f; }},
        {"the chip goes", [&] { chip->set_active(false); }},
    };
    ASSERT_TRUE(win.step(1.0 / 60));
    const std::uint64_t partial0 = tree.frames_partial(), same0 = tree.frames_unchanged();
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        const std::string shown = shot("damage-shown.png"), whole = shot("damage-whole.png");
        ASSERT_TRUE(win.save_window_screenshot(shown, false));
        ASSERT_TRUE(win.save_window_screenshot(whole, true));
        windowtest::Png a(shown), b(whole);
        ASSERT_TRUE(a.ok() && b.ok());
        int differ = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const SDL_Color p = a.at(x, y), q = b.at(x, y);
                differ += p.r != q.r || p.g != q.g || p.b != q.b;
            }
        EXPECT_EQ(differ, 0);
    }
    // Each whole frame above was followed by one that changed only in places, or not at all.
    EXPECT_GE(tree.frames_partial() - partial0, 4u);
    EXPECT_GE(tree.frames_unchanged() - same0, 1u);
}

TEST(Adapter, MouseEventsPressTheButtonUnderThePointerOnRelease) {
    engine::Engine eng;
    engine::sdl::Window win(eng, {"input", 540, 960, false});
    ASSERT_TRUE(win.ok());
    Object* root = stretch(eng, "Canvas");
    Object* b = box(eng, "Button", root, {0, 0}, {400, 200}, Color::white(), 28);
    auto* button = b->add<engine::Button>();
    int clicks = 0;
    button->on_click.add([&] { ++clicks; });
    win.step(1.0 / 60);

    auto mouse = [](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        e.button.which = 0;
        SDL_PushEvent(&e);
    };
    // The window is half the canvas: window (270, 480) is the canvas centre.
    mouse(SDL_MOUSEBUTTONDOWN, 270, 480);
    win.step(1.0 / 60);
    EXPECT_EQ(clicks, 0);  // a press fires on release
    mouse(SDL_MOUSEBUTTONUP, 272, 481);
    win.step(1.0 / 60);
    EXPECT_EQ(clicks, 1);
    // Released off the button: no click.
    mouse(SDL_MOUSEBUTTONDOWN, 270, 480);
    win.step(1.0 / 60);
    mouse(SDL_MOUSEBUTTONUP, 20, 20);
    win.step(1.0 / 60);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
