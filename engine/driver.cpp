// The automation driver's loop and its built-in commands.
#include "engine/driver.h"

#include <cmath>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/clock.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/ui.h"

namespace engine {

// Answers JSON commands, one per line, by acting on the engine's objects and reporting what is
// there. Driver::run hands each line to handle_line, which looks the command up in a shared table
// and calls its handler with an answer that already says ok. A handler adds its results or turns
// the answer into a failure; those that act on one object get it through driver_target. Drag,
// wheel, advance and until run engine frames themselves before the answer is returned.
void driver_fail(nlohmann::ordered_json& answer, std::string error) {
    answer["ok"] = false;
    answer["error"] = std::move(error);
}

namespace {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

void fail(ojson& answer, std::string error) {
    driver_fail(answer, std::move(error));
}

DriverView& driver_view() {
    static DriverView view;
    return view;
}

void cmd_tree(Engine& e, const json&, ojson& answer) {
    ojson list = ojson::array();
    std::vector<Object*> stack;
    for (auto it = e.roots().rbegin(); it != e.roots().rend(); ++it)
        stack.push_back(*it);
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        if (o->is_destroyed())
            continue;
        ojson item;
        item["path"] = e.path_of(o);
        item["active"] = o->active_in_hierarchy();
        // Visible objects say where they are, so that an outside test can tap there.
        if (item["active"].get<bool>()) {
            Rect r = o->canvas_rect();
            ScreenRect sr =
                driver_view() ? driver_view()(r.x, r.y, r.w, r.h) : ScreenRect{r.x, r.y, r.w, r.h};
            auto round = [](float v) { return std::round(v * 10) / 10; };
            item["rect"] = {round(sr.x), round(sr.y), round(sr.w), round(sr.h)};
        }
        if (auto* t = o->get<Text>())
            item["text"] = t->text();
        if (auto* b = o->get<Button>())
            item["interactable"] = b->is_interactable();
        if (auto* t = o->get<Toggle>()) {
            item["interactable"] = t->interactable;
            item["on"] = t->is_on();
        }
        list.push_back(std::move(item));
        const auto& ch = o->children();
        for (auto c = ch.rbegin(); c != ch.rend(); ++c)
            stack.push_back(*c);
    }
    answer["objects"] = std::move(list);
}

void cmd_press(Engine& e, const json& cmd, ojson& answer) {
    Object* o = driver_target(e, cmd, answer);
    if (!o)
        return;
    if (!o->active_in_hierarchy())
        return fail(answer, "inactive: " + e.path_of(o));
    if (auto* b = o->get<Button>()) {
        if (!b->is_interactable())
            return fail(answer, "not interactable: " + e.path_of(o));
        e.dispatch([b] { b->press(); });
        return;
    }
    if (auto* t = o->get<Toggle>()) {
        bool pressed = false;
        // The press may destroy the object, so this reference is tested before the toggle is read
        // again.
        ObjectRef target = o;
        // pressed is a local captured by reference and read on the next line, so dispatch has to
        // run the function before it returns.
        e.dispatch([&] { pressed = t->press(); });
        if (!pressed)
            return fail(answer, "not interactable: " + e.path_of(o));
        if (target)
            answer["on"] = t->is_on();
        return;
    }
    fail(answer, "not a button or toggle: " + e.path_of(o));
}

// A drag of dx, dy canvas units (y up, as anchored positions) from the element's centre, spread
// over frames so that scrollers see a velocity.
void cmd_drag(Engine& e, const json& cmd, ojson& answer) {
    Object* o = driver_target(e, cmd, answer);
    if (!o)
        return;
    float dx = cmd.value("dx", 0.0f), dy = cmd.value("dy", 0.0f);
    int steps = std::max(1, cmd.value("frames", 10));
    Vec2 start = o->canvas_rect().center();
    e.input().pointer_down_on(o, start);
    e.run_frame(kFixedFrame);
    for (int i = 1; i <= steps; ++i) {
        float k = static_cast<float>(i) / steps;
        // The command counts y upwards and the pointer downwards, hence the minus: with dy 100
        // over 10 frames the first move goes to start.y - 10.
        e.input().pointer_move({start.x + dx * k, start.y - dy * k});
        e.run_frame(kFixedFrame);
    }
    e.input().pointer_up({start.x + dx, start.y - dy});
    e.run_frame(kFixedFrame);
}

void cmd_wheel(Engine& e, const json& cmd, ojson& answer) {
    Object* o = driver_target(e, cmd, answer);
    if (!o)
        return;
    e.input().wheel_on(o, o->canvas_rect().center(), cmd.value("dy", 0.0f));
    e.run_frame(kFixedFrame);
}

void cmd_text(Engine& e, const json& cmd, ojson& answer) {
    Object* o = driver_target(e, cmd, answer);
    if (!o)
        return;
    auto* t = o->get<Text>();
    if (!t)
        return fail(answer, "no text at " + e.path_of(o));
    answer["text"] = t->text();
}

void cmd_advance(Engine& e, const json& cmd, ojson& answer) {
    double s = cmd.value("seconds", 0.0);
    if (s < 0)
        return fail(answer, "seconds must not be negative");
    answer["frames"] = advance(e, s);
    answer["time"] = e.time();
}

void cmd_until(Engine& e, const json& cmd, ojson& answer) {
    std::string path = cmd.value("path", "");
    if (path.empty())
        return fail(answer, "until needs a path");
    bool want_active = cmd.contains("active");
    bool active = want_active && cmd["active"].is_boolean() ? cmd["active"].get<bool>() : true;
    std::string contains = cmd.value("text_contains", "");
    bool want_text = cmd.contains("text_contains");
    // With neither condition given, the command waits for the object to be active.
    if (!want_active && !want_text)
        want_active = true;
    double timeout = cmd.value("timeout", 10.0);
    auto holds = [&] {
        // Looked up afresh at each check, because frames may create or destroy the object. A
        // missing object counts as inactive, so active false holds for it, while a text condition
        // fails.
        Object* o = e.find(path);
        bool is_active = o && o->active_in_hierarchy();
        if (want_active && is_active != active)
            return false;
        if (want_text) {
            auto* t = o ? o->get<Text>() : nullptr;
            if (!t || t->text().find(contains) == std::string::npos)
                return false;
        }
        return true;
    };
    if (!run_until(e, holds, timeout))
        fail(answer, "timeout");
    answer["time"] = e.time();
}

void cmd_pause(Engine& e, const json& cmd, ojson&) {
    e.raise_pause(cmd.value("paused", true));
}
void cmd_resume(Engine& e, const json&, ojson&) {
    e.raise_pause(false);
}
void cmd_quit(Engine& e, const json&, ojson&) {
    e.request_quit();
}

void cmd_commands(Engine&, const json&, ojson& answer) {
    answer["commands"] = driver_commands();
}

std::map<std::string, DriverHandler>& table() {
    // Built on first use, so commands can be registered even from static initialisers elsewhere.
    // The map sorts by name, which also orders the list driver_commands gives.
    static std::map<std::string, DriverHandler> t = {
        {"tree", cmd_tree},   {"press", cmd_press},       {"drag", cmd_drag},
        {"wheel", cmd_wheel}, {"text", cmd_text},         {"advance", cmd_advance},
        {"until", cmd_until}, {"pause", cmd_pause},       {"resume", cmd_resume},
        {"quit", cmd_quit},   {"commands", cmd_commands},
    };
    return t;
}

}  // namespace

void set_driver_view(DriverView view) {
    driver_view() = std::move(view);
}

void register_driver_command(std::string name, DriverHandler handler) {
    table()[std::move(name)] = std::move(handler);
}

std::vector<std::string> driver_commands() {
    std::vector<std::string> out;
    for (auto& [name, _] : table())
        out.push_back(name);
    return out;
}

// Finds the object named by the command's path. On null the answer already holds the error, so the
// caller just returns.
Object* driver_target(Engine& e, const json& command, ojson& answer) {
    auto it = command.find("path");
    if (it == command.end() || !it->is_string()) {
        fail(answer, "the command needs a \"path\" string");
        return nullptr;
    }
    Object* o = e.find(it->get<std::string>());
    if (!o)
        fail(answer, "no object at " + it->get<std::string>());
    return o;
}

std::string Driver::handle_line(std::string_view line) {
    ojson answer;
    answer["ok"] = true;
    json cmd = json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (cmd.is_discarded() || !cmd.is_object()) {
        fail(answer, "bad line: expected one JSON object");
    } else if (!cmd.contains("cmd") || !cmd["cmd"].is_string()) {
        fail(answer, "bad line: no \"cmd\" string");
    } else {
        std::string name = cmd["cmd"].get<std::string>();
        auto it = table().find(name);
        if (it == table().end()) {
            fail(answer, "unknown command: " + name);
        } else {
            // Copy: a handler may register commands.
            DriverHandler h = it->second;
            try {
                h(engine_, cmd, answer);
            } catch (const std::exception& ex) {
                // Starts the answer over, so fields written before the exception do not appear
                // beside the error. A field of the wrong type ends up here too: seconds given as a
                // string makes cmd.value throw.
                answer = ojson();
                fail(answer, std::string(name) + ": " + ex.what());
            }
        }
    }
    // Invalid UTF-8, from an object's text for instance, is replaced; by default dump would throw,
    // and here outside the try. Line breaks within strings are escaped, so the answer stays on one
    // line.
    return answer.dump(-1, ' ', false, ojson::error_handler_t::replace);
}

void Driver::run(std::istream& in, std::ostream& out) {
    std::string line;
    // The quit test comes first, so once a quit command is answered no further line is waited for.
    while (!engine_.quit_requested() && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        out << handle_line(line) << '\n';
        // Flushed per answer, since a program that waits for the reply before sending more would
        // otherwise hang on a buffered one.
        out.flush();
    }
}

}  // namespace engine
