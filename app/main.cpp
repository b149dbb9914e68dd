// main() of the client: flags, the data folder, the first scene, and the headless or driven loop.
#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "engine/clock.h"
#include "engine/driver.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/sdl/window.h"
#include "engine/sdl/window_commands.h"
#include "engine/store.h"
#include "engine/web_request.h"
#include "game/backend/ClientBackend.h"
#include "game/scenes/MatchApp.h"

namespace {

// Set from the signal handler and polled by the windowed and headless loops. It is atomic because
// a handler can interrupt the program at any point.
std::atomic<bool> g_stop{false};

// Only the flag is set here; the loop then ends by itself and main returns normally, so the
// window, web client and engine are destroyed in order.
void on_signal(int) {
    g_stop = true;
}

// The first scene: the game's launch scene once it exists, the demo until then.
std::string first_scene(const std::string& asked) {
    // A name given with --scene is not checked here. If it cannot be loaded, load_scene fails in
    // main and the exit code is 2.
    if (!asked.empty())
        return asked;
    // The order is the preference: LaunchScene wins when both are registered.
    for (const char* name : {"LaunchScene", "MenuScene"})
        if (engine::scene_registered(name))
            return name;
    return "DemoScene";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Duelvane: the card game client"};
    bool headless = false, drive = false;
    std::string data, scene;
    long long frames = -1;
    std::uint64_t seed = 0;
    app.add_flag("--headless", headless,
                 "Run without a window: a null renderer, fixed 1/60 s frames");
    app.add_flag("--drive", drive,
                 "Read one JSON command per line on standard input and answer each on standard "
                 "output; frames run only when a command asks");
    app.add_option("--data", data,
                   "Folder of the key-value store (default: the per-user data folder)");
    app.add_option("--scene", scene, "The scene to start with");
    app.add_option("--frames", frames, "Headless without --drive: stop after this many frames");
    auto* seed_opt =
        app.add_option("--seed", seed, "Seed every random generator (repeatable runs)");
    game::MatchLaunch match;
    app.add_flag("--autoplay", match.autoplay,
                 "The user's side picks a random attribute 1 to 3 seconds into each of its turns");
    app.add_option("--solo", match.solo,
                   "With --autoplay: play one solo match (CLASSIC or MINI), print one JSON line "
                   "per round and the result, then exit")
        ->check(CLI::IsMember({"CLASSIC", "MINI"}));
    app.add_option("--catalogue", match.catalogue,
                   "Fill the card catalogue from this card-list reply file");
    app.add_option("--config", match.config, "The settings file (default: duelvane.toml)");
    app.add_flag("--bot", match.bot,
                 "Play online by itself: accept every invitation after a second or two, play "
                 "each turn 2 to 3 s in, leave the result and wait for the next (signed in "
                 "through --launch-data; headless runs in real time)");
    app.add_flag("--debug", match.debug,
                 "Write the debug log and show the room connection's overlay on the menu");
    game::BackendLaunch backend;
    game::AddBackendOptions(app, backend);
    std::string screenshot;
    double after = 3;
    app.add_option("--screenshot", screenshot,
                   "Windowed: save a PNG of the window after --after seconds, then quit");
    app.add_option("--after", after, "Seconds before the --screenshot is taken (default 3)");
    std::string window_size;
    app.add_option("--window-size", window_size,
                   "Windowed: the window's size in pixels, WIDTHxHEIGHT (default: fits the "
                   "display, at most 1080x1920)")
        ->check(CLI::Validator(
            [](std::string& s) {
                int w = 0, h = 0;
                char x = 0;
                return std::sscanf(s.c_str(), "%d%c%d", &w, &x, &h) == 3 && x == 'x' && w > 0 &&
                               h > 0
                           ? std::string()
                           : std::string("WIDTHxHEIGHT, for example 540x960");
            },
            "WIDTHxHEIGHT"));
    CLI11_PARSE(app, argc, argv);
    // Offline there is no sign-in to hand over to: the menu starts with the catalogue file.
    if (backend.offline && scene.empty())
        scene = "MenuScene";
    if (*seed_opt)
        match.seed = seed;
    if (!match.solo.empty()) {
        if (!match.autoplay) {
            std::cerr << "duelvane: --solo needs --autoplay\n";
            return 2;
        }
        return game::RunSoloMatch(match, std::cout, std::cerr);
    }
    if (!game::PrepareMatch(match, std::cerr))
        return 2;

    if (*seed_opt)
        engine::random::seed(seed);

    std::string folder = data.empty() ? engine::default_data_folder() : data;
    if (auto s = engine::Store::open_folder(folder))
        engine::set_store(std::move(s));
    else
        engine::log_error("duelvane: keeping settings in memory only; fix the folder " + folder);

    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);

    engine::Engine eng;
    std::unique_ptr<engine::WebClient> web =
        game::StartBackend(eng, backend, match.config, std::cerr);
    if (!web)
        return 2;
    // The window opens unless the run is headless; it installs the renderer, the mixer, the
    // video decoder and the device services, and answers the driver's screenshot command.
    std::unique_ptr<engine::sdl::Window> window;
    if (!headless) {
        engine::sdl::WindowOptions options;
        if (!window_size.empty())
            std::sscanf(window_size.c_str(), "%dx%d", &options.width, &options.height);
        window = std::make_unique<engine::sdl::Window>(eng, options);
        if (!window->ok())
            return 3;
        engine::sdl::register_window_commands(*window);
    }
    std::string name = first_scene(scene);
    if (!eng.load_scene(name))
        return 2;
    if (!game::AfterSceneLoaded(eng, match, std::cerr))
        return 2;

    if (drive) {
        std::ios::sync_with_stdio(false);
        engine::Driver driver(eng);
        driver.run(std::cin, std::cout);
        return 0;
    }
    if (window) {
        double until = after;
        window->run([&] {
            if (g_stop || eng.quit_requested())
                return false;
            if (!screenshot.empty() && eng.time() >= until) {
                window->save_screenshot(screenshot);
                return false;
            }
            return true;
        });
        return 0;
    }
    long long done = 0;
    const auto keep_going = [&] { return !g_stop && (frames < 0 || done++ < frames); };
    // A bot plays people in real time; other headless runs go as fast as they can.
    if (match.bot)
        engine::run_realtime(eng, keep_going);
    else
        engine::run_fixed(eng, keep_going);
    return 0;
}
