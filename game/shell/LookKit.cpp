// The menu's look builders.
#include "game/shell/LookKit.h"

#include <map>

#include "engine/decor.h"
#include "engine/engine.h"
#include "game/shell/Palette.h"

namespace game::kit {

// Builds the menu's parts from engine components. At and Fill create a child, placed by its corner
// or stretched over the parent; Panel, Gradient and SoftShadow add a component to an object that
// already exists. Label, Button, Overlay and Section combine these, and return the new object or
// component so the caller can adjust it further.
engine::Color Hex(const char* html, float alpha) {
    // Text that does not parse gives white instead of failing. The alpha argument replaces
    // whatever alpha the parsed colour had.
    engine::Color c = engine::parse_html_color(html).value_or(engine::Color::white());
    c.a = alpha;
    return c;
}

engine::Object* At(engine::Object* parent, const std::string& name, float left, float top,
                   float width, float height) {
    engine::Object* o = engine::Engine::current().create(name, parent);
    PlaceTopLeft(o, left, top, width, height);
    return o;
}

engine::Object* Fill(engine::Object* parent, const std::string& name) {
    engine::Object* o = engine::Engine::current().create(name, parent);
    Stretch(o);
    return o;
}

engine::Object* Node(engine::Object* parent, const std::string& name) {
    return engine::Engine::current().create(name, parent);
}

engine::Text* AddText(engine::Object* o, const std::string& text, float size, bool bold,
                      engine::TextAlign align, engine::Color color) {
    auto* t = o->add<engine::Text>();
    t->set_text(text);
    t->font_size = size;
    t->bold = bold;
    t->align = align;
    t->color = color;
    return t;
}

engine::Object* TextNode(engine::Object* parent, const std::string& name, const std::string& text,
                         float size, bool bold, engine::TextAlign align, engine::Color color,
                         float left, float top, float width, float height) {
    engine::Object* o = Node(parent, name);
    PlaceTopLeft(o, left, top, width, height);
    AddText(o, text, size, bold, align, color);
    return o;
}

engine::PictureRef Art(const std::string& file) {
    static std::map<std::string, engine::PictureRef> pictures;
    engine::PictureRef& p = pictures[file];
    if (!p) {
        p = engine::picture_from_asset("match/" + file);
    }
    return p;
}

engine::Image* AddArt(engine::Object* o, const std::string& file) {
    engine::Image* image = Panel(o, engine::Color::white());
    image->picture = Art(file);
    image->raycast_target = false;
    return image;
}

engine::Image* Panel(engine::Object* o, engine::Color color, float radius) {
    auto* img = o->add<engine::Image>();
    img->color = color;
    img->corner_radius = radius;
    return img;
}

void Gradient(engine::Object* o, engine::Color top, engine::Color bottom) {
    o->add_with<engine::Gradient>([&](engine::Gradient& g) {
        g.top = top;
        g.bottom = bottom;
    });
}

void SoftShadow(engine::Object* o, float blur, float dy, float alpha) {
    o->add_with<engine::Shadow>([&](engine::Shadow& s) {
        s.blur = blur;
        // A positive dy moves the shadow down, as with the button's lip.
        s.offset = {0, dy};
        s.color = engine::Color{0, 0, 0, alpha};
    });
}

engine::Text* Label(engine::Object* parent, const std::string& name, const std::string& text,
                    float size, bool bold, engine::Color color, engine::TextAlign align, float left,
                    float top, float width, float height) {
    // The text gets an object of its own, and align works within the given width and height.
    engine::Object* o = At(parent, name, left, top, width, height);
    auto* t = o->add<engine::Text>();
    t->set_text(text);
    t->font_size = size;
    t->bold = bold;
    t->color = color;
    t->align = align;
    return t;
}

engine::Button* Button(engine::Object* parent, const std::string& name, const std::string& label,
                       bool primary, float left, float top, float width, float height, float size) {
    engine::Object* o = At(parent, name, left, top, width, height);
    // The lip: a darker copy 8 units lower, drawn first as the shadow of the face.
    o->add_with<engine::Shadow>([&](engine::Shadow& s) {
        s.color = primary ? look::TealDeep() : look::PanelLip();
        s.offset = {0, 8};
        s.blur = 1;
    });
    Panel(o, primary ? engine::Color::white() : look::ButtonSecondary(), 28);
    if (primary)
        Gradient(o, look::TealLight(), look::Teal());
    else
        o->add_with<engine::Outline>([](engine::Outline& l) {
            l.color = engine::Color{1, 1, 1, 0.08f};
            l.width = 2;
        });
    auto* b = o->add<engine::Button>();
    engine::Object* text = Fill(o, "Label");
    auto* t = text->add<engine::Text>();
    t->set_text(label);
    t->font_size = size;
    t->bold = true;
    t->color = primary ? look::Ink() : engine::Color::white();
    return b;
}

engine::Object* Overlay(engine::Object* parent, const std::string& name, float alpha) {
    engine::Object* o = Fill(parent, name);
    Panel(o, look::Dim(alpha), 0);
    return o;
}

engine::Text* Section(engine::Object* parent, const std::string& name, const std::string& text,
                      float left, float top) {
    return Label(parent, name, text, 28, true, look::TextSecondary(), engine::TextAlign::Left, left,
                 top, 700, 40);
}

}  // namespace game::kit
