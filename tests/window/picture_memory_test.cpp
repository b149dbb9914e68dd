// What pictures cost in memory: large pictures shrunk while they are decoded, one picture for the
// same bytes, a budget for pixels not yet drawn, pixels freed once the renderer holds them, a
// still window letting go of what it no longer shows, and the window drawn at its own resolution
// looking like the canvas.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/picture_decode.h"
#include "engine/sdl/tree_renderer.h"
#include "engine/sdl/window.h"
#include "engine/ui.h"
#include "test_pictures.h"
#include "tests/window/png_check.h"

namespace {

using engine::Object;

std::string shot(const std::string& name) {
    std::filesystem::create_directories(DUELVANE_SCREENSHOTS);
    return std::string(DUELVANE_SCREENSHOTS) + "/" + name;
}

Object* picture_box(engine::Engine& e, engine::PictureRef p, engine::Vec2 pos, engine::Vec2 size) {
    Object* o = e.create("Picture");
    o->rect().anchored_position = pos;
    o->set_size(size);
    o->add<engine::Image>()->picture = std::move(p);
    return o;
}

TEST(PictureMemory, PicturesLargerThanTheCanvasAreShrunkWhileDecoded) {
    // Each side is within the side limit, but either holds 27 MB of pixels once decoded.
    struct Case {
        const char* name;
        std::string bytes;
    };
    Case cases[] = {{"png", backendtest::make_png(3000, 2250, 10, 200, 90)},
                    {"jpeg", backendtest::make_jpeg(3000, 2250)}};
    for (const Case& c : cases) {
        std::string why;
        engine::PictureRef p = engine::decode_picture(c.bytes, &why);
        ASSERT_TRUE(p) << c.name << ": " << why;
        EXPECT_LE(static_cast<long>(p->width) * p->height, engine::kMaxPicturePixels) << c.name;
        EXPECT_GE(p->width, 900) << c.name;  // shrunk by a small whole factor, not thumbnailed
        EXPECT_NEAR(static_cast<double>(p->width) / p->height, 4.0 / 3.0, 0.01) << c.name;
        EXPECT_EQ(p->rgba.size(), static_cast<std::size_t>(p->width) * p->height * 4) << c.name;
    }
    engine::PictureRef png = engine::decode_picture(cases[0].bytes);
    ASSERT_TRUE(png);
    std::size_t last = png->rgba.size() - 4;  // averaging keeps a flat colour as it is
    EXPECT_EQ(png->rgba[last], 10);
    EXPECT_EQ(png->rgba[last + 1], 200);
    EXPECT_EQ(png->rgba[last + 2], 90);
    EXPECT_EQ(png->rgba[last + 3], 255);
}

TEST(PictureMemory, SameBytesShareOnePictureAndUndrawnPixelsHaveABudget) {
    std::string a = backendtest::make_png(40, 30, 1, 2, 3);
    engine::PictureRef first = engine::decode_picture(a);
    EXPECT_EQ(engine::decode_picture(a), first);
    EXPECT_NE(engine::decode_picture(backendtest::make_png(40, 30, 1, 2, 4)), first);

    // Canvas-sized pictures, each different, until the budget is passed: the pixels held stay
    // within it, and a picture past it still has its size and decodes when asked.
    std::vector<engine::PictureRef> held;
    std::size_t each = static_cast<std::size_t>(engine::kMaxPicturePixels) * 4;
    int n = static_cast<int>(engine::kDecodedPictureBudget / each) + 2;
    for (int i = 0; i < n; ++i) {
        held.push_back(engine::decode_picture(
            backendtest::make_png(1080, 1920, static_cast<unsigned char>(i), 9, 9)));
        ASSERT_TRUE(held.back());
    }
    EXPECT_LE(engine::decoded_picture_bytes(), engine::kDecodedPictureBudget);
    const engine::PictureRef& late = held.back();
    EXPECT_TRUE(late->rgba.empty());
    EXPECT_EQ(late->width, 1080);
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(engine::decode_pixels(*late, rgba));
    EXPECT_EQ(rgba.size(), each);
    EXPECT_EQ(rgba[0], static_cast<unsigned char>(n - 1));
    held.clear();
    EXPECT_LT(engine::decoded_picture_bytes(), each);  // freed with their pictures
}

TEST(PictureMemory, DecodersSideBySideShareOnePictureAndKeepTheBudget) {
    // The web client decodes on a few threads at once, as here.
    constexpr int kThreads = 4;
    auto side_by_side = [](auto&& work) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&work, t] { work(t); });
        for (std::thread& t : threads)
            t.join();
    };
    // Large enough that the decodes overlap: the same bytes still give one picture.
    const std::string same = backendtest::make_png(1000, 1000, 7, 8, 9);
    engine::PictureRef got[kThreads];
    side_by_side([&](int t) { got[t] = engine::decode_picture(same); });
    for (const engine::PictureRef& p : got) {
        ASSERT_TRUE(p);
        EXPECT_EQ(p.get(), got[0].get());
    }

    // Canvas-sized pictures, each different, past the budget from every thread at once.
    std::size_t each = static_cast<std::size_t>(engine::kMaxPicturePixels) * 4;
    int per_thread = static_cast<int>(engine::kDecodedPictureBudget / each) / kThreads + 2;
    std::vector<engine::PictureRef> held[kThreads];
    side_by_side([&](int t) {
        for (int i = 0; i < per_thread; ++i)
            held[t].push_back(engine::decode_picture(backendtest::make_png(
                1080, 1920, static_cast<unsigned char>(t), static_cast<unsigned char>(i), 77)));
    });
    EXPECT_LE(engine::decoded_picture_bytes(), engine::kDecodedPictureBudget);
    for (const auto& list : held)
        for (const engine::PictureRef& p : list)
            EXPECT_TRUE(p && p->width == 1080);
}

TEST(PictureMemory, TheWindowFreesDecodedPixelsOnceDrawnAndDrawsThemAgainLater) {
    engine::PictureRef p = engine::decode_picture(backendtest::make_png(64, 32, 230, 120, 20));
    ASSERT_TRUE(p);
    ASSERT_FALSE(p->rgba.empty());
    for (int round = 0; round < 2; ++round) {
        // The second window has a renderer of its own, which decodes the released pixels again.
        engine::Engine eng;
        engine::sdl::Window win(eng, {"pictures", 540, 960, false});
        ASSERT_TRUE(win.ok());
        picture_box(eng, p, {0, 0}, {400, 200});
        ASSERT_TRUE(win.step(1.0 / 60));
        EXPECT_TRUE(p->rgba.empty()) << round;
        std::string file = shot("picture-memory.png");
        ASSERT_TRUE(win.save_screenshot(file));
        windowtest::Png png(file);
        ASSERT_TRUE(png.ok());
        EXPECT_TRUE(windowtest::near(png.at(540, 960), 230, 120, 20)) << round;
    }
}

TEST(PictureMemory, APictureThatGrowsFrameByFrameKeepsAFewSizesNotOneAFrame) {
    engine::Engine eng;
    engine::sdl::Window win(eng, {"growing", 540, 960, false});
    ASSERT_TRUE(win.ok());
    Object* box = picture_box(
        eng, engine::decode_picture(backendtest::make_png(64, 32, 9, 99, 199)), {0, 0}, {100, 50});
    // As a card grows on its way to the middle of the table: a new size every frame.
    for (int i = 0; i <= 60; ++i) {
        box->set_size({100.0f + 5 * i, 50.0f + 2.5f * i});
        ASSERT_TRUE(win.step(1.0 / 60));
    }
    // The window is half the canvas: the last size is 200 x 100 pixels, which the software
    // renderer (the one these tests run on) keeps stretched beside the source.
    const std::size_t last = 200 * 100 * 4;
    EXPECT_LE(win.renderer().picture_bytes(), 4 * last);
    EXPECT_GE(win.renderer().picture_bytes(), last);
}

TEST(PictureMemory, AStillWindowKeepsWhatItShowsAndLetsGoOfWhatItNoLongerShows) {
    engine::Engine eng;
    engine::sdl::Window win(eng, {"still", 540, 960, false});
    ASSERT_TRUE(win.ok());
    engine::PictureRef p = engine::decode_picture(backendtest::make_png(64, 32, 40, 160, 90));
    Object* box = picture_box(eng, p, {0, 0}, {400, 200});
    auto still = [&](double seconds) {
        const std::uint64_t unchanged = win.renderer().frames_unchanged();
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i)
            ASSERT_TRUE(win.step(1.0 / 60));
        EXPECT_GT(win.renderer().frames_unchanged(), unchanged + 60 * seconds - 5)
            << "the window should have stood still";
    };
    ASSERT_TRUE(win.step(1.0 / 60));
    const std::size_t shown = win.renderer().picture_bytes();
    ASSERT_GT(shown, 0u);
    // Frames that find nothing changed draw nothing; the picture and its stretched copy are what
    // the window shows, and stay.
    still(6);
    EXPECT_EQ(win.renderer().picture_bytes(), shown);
    // The screen moves on (a match left for the home screen) and then stands still: what it
    // drew before goes all the same, though the picture itself is still held.
    box->set_active(false);
    ASSERT_TRUE(win.step(1.0 / 60));
    still(6);
    EXPECT_EQ(win.renderer().picture_bytes(), 0u);
}

TEST(PictureMemory, TheWindowAtItsOwnResolutionShowsWhatTheCanvasShows) {
    engine::Engine eng;
    engine::sdl::Window win(eng, {"half", 540, 960, false});
    ASSERT_TRUE(win.ok());
    Object* root = eng.create("Canvas");
    root->rect().anchor_min = {0, 0};
    root->rect().anchor_max = {1, 1};
    root->rect().size_delta = {0, 0};
    root->add<engine::Image>()->color = *engine::parse_html_color("#16304F");
    auto panel = [&](engine::Vec2 pos, engine::Vec2 size, const char* hex) {
        Object* o = eng.create("Panel", root);
        o->rect().anchored_position = pos;
        o->set_size(size);
        auto* img = o->add<engine::Image>();
        img->color = *engine::parse_html_color(hex);
        img->corner_radius = 24;
        return o;
    };
    // Two stacked cards, the lower one peeking out, and a picture on the upper one.
    panel({-40, 60}, {700, 900}, "#E5484D");
    panel({0, 0}, {700, 900}, "#FFFFFF");
    picture_box(eng, engine::decode_picture(backendtest::make_png(48, 48, 25, 195, 177)), {0, 200},
                {300, 300})
        ->set_parent(root);
    ASSERT_TRUE(win.step(1.0 / 60));
    std::string canvas_file = shot("half-canvas.png"), window_file = shot("half-window.png");
    ASSERT_TRUE(win.save_screenshot(canvas_file));
    ASSERT_TRUE(win.save_window_screenshot(window_file));
    windowtest::Png canvas(canvas_file), window(window_file);
    ASSERT_TRUE(canvas.ok() && window.ok());
    ASSERT_EQ(window.width(), 540);
    ASSERT_EQ(window.height(), 960);
    // Away from edges, every window pixel is the canvas pixel at twice its coordinates.
    int off = 0;
    for (int y = 2; y < 958; y += 7)
        for (int x = 2; x < 538; x += 7) {
            SDL_Color c = canvas.at(2 * x, 2 * y), w = window.at(x, y);
            SDL_Color c2 = canvas.at(2 * x + 1, 2 * y + 1);
            if (c.r == c2.r && c.g == c2.g && c.b == c2.b && !windowtest::near(w, c.r, c.g, c.b))
                ++off;
        }
    EXPECT_LT(off, 40);  // the few samples on anti-aliased edges
    EXPECT_TRUE(windowtest::near(window.at(270, 480 - 100), 25, 195, 177));
    EXPECT_TRUE(windowtest::near(window.at(270 - 175 - 10, 480), 0xE5, 0x48, 0x4D));
}

}  // namespace
