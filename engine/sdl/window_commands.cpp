// The screenshot command of the automation driver.
#include "engine/sdl/window_commands.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/driver.h"
#include "engine/sdl/window.h"

namespace engine::sdl {

// Adds a screenshot command whose handler checks the file name, makes its folder, redraws, then
// saves, reporting failure through the answer. The handler keeps a reference to the window.
void register_window_commands(Window& window) {
    register_driver_command("screenshot", [&window](Engine&, const nlohmann::json& cmd,
                                                    nlohmann::ordered_json& answer) {
        std::string file = cmd.value("file", "");
        if (file.empty()) {
            answer["ok"] = false;
            answer["error"] = "screenshot needs a file";
            return;
        }
        std::filesystem::path parent = std::filesystem::path(file).parent_path();
        std::error_code ec;
        // A bare file name has no parent to create. An error left in ec is not reported here; it
        // surfaces when the save fails.
        if (!parent.empty())
            std::filesystem::create_directories(parent, ec);
        window.redraw();
        if (!window.save_screenshot(file)) {
            answer["ok"] = false;
            answer["error"] = "could not save " + file;
            return;
        }
        answer["file"] = file;
    });
}

}  // namespace engine::sdl
