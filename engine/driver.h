// The automation driver: one JSON command per line in, one JSON answer per line out, with a
// table of commands that the game and the window extend.
#pragma once

#include <functional>
#include <iosfwd>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;
class Object;

// A command handler reads the command object and fills the answer, which starts as {"ok":true}.
// To fail, set answer["ok"] = false and answer["error"] = "...". An exception thrown by a handler
// becomes an error answer; the game goes on either way.
using DriverHandler = std::function<void(Engine& engine, const nlohmann::json& command,
                                         nlohmann::ordered_json& answer)>;

// Adds (or replaces) a command by name. Game files may do this from a static initialiser:
// `static engine::DriverCommand state("state", handler);`.
void register_driver_command(std::string name, DriverHandler handler);
std::vector<std::string> driver_commands();
struct DriverCommand {
    DriverCommand(std::string name, DriverHandler handler) {
        register_driver_command(std::move(name), std::move(handler));
    }
};

// Helpers for handlers: an error answer ({"ok":false,"error":error});
void driver_fail(nlohmann::ordered_json& answer, std::string error);
// the object at the command's "path" (an error answer if there is none).
Object* driver_target(Engine& e, const nlohmann::json& command, nlohmann::ordered_json& answer);

// Where the tree answer's "rect" of an object lies on the screen: the window maps its canvas
// rectangle (canvas units, y down) to window pixels, the browser page to CSS pixels. Without a
// view the rect stays in canvas units (headless runs).
struct ScreenRect {
    float x = 0, y = 0, w = 0, h = 0;
};
using DriverView = std::function<ScreenRect(float x, float y, float w, float h)>;
void set_driver_view(DriverView view);

class Driver {
  public:
    explicit Driver(Engine& engine) : engine_(engine) {}

    // Handles one line and gives back the answer line (without the newline).
    std::string handle_line(std::string_view line);
    // Reads commands until end of input or a quit, answering each on out (flushed per line).
    void run(std::istream& in, std::ostream& out);

  private:
    Engine& engine_;
};

}  // namespace engine
