// The menu's look builders.
#include "game/scenes/LookKit.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/decor.h"
#include "engine/engine.h"
#include "game/scenes/MatchTable.h"

namespace game::kit {

// Builds styled interface objects and draws small pictures in memory. The placement helpers create
// an object in the current engine, so an engine must be current before they are called. The
// colour, panel, gradient and shadow helpers then decorate it, and labels, buttons, overlays and
// section captions are composed from these. The picture makers each hand a shape function to one
// supersampling rasteriser, which stores the shape in alpha and its shading as grey, leaving the
// final colour to the tint.
engine::Color Hex(const char* html, float alpha) {
    // Text that cannot be parsed gives white instead of an error.
    engine::Color c = engine::parse_html_color(html).value_or(engine::Color::white());
    // The argument replaces any alpha that came from the parsed text, so opacity is set here and
    // not in the colour string.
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

// Returns the image so that a caller can go on to change it, for example to set a picture or
// another radius.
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
        s.offset = {0, dy};
        s.color = engine::Color{0, 0, 0, alpha};
    });
}

engine::Text* Label(engine::Object* parent, const std::string& name, const std::string& text,
                    float size, bool bold, engine::Color color, engine::TextAlign align, float left,
                    float top, float width, float height) {
    engine::Object* o = At(parent, name, left, top, width, height);
    auto* t = o->add<engine::Text>();
    t->set_text(text);
    t->font_size = size;
    t->bold = bold;
    t->color = color;
    t->align = align;
    return t;
}

// Returns the button with no click handler; the caller adds one. The primary look is a teal
// gradient with dark text, the secondary a navy face with a faint outline and white text.
engine::Button* Button(engine::Object* parent, const std::string& name, const std::string& label,
                       bool primary, float left, float top, float width, float height, float size) {
    engine::Object* o = At(parent, name, left, top, width, height);
    // The lip: a darker copy 8 units lower, drawn first as the shadow of the face.
    o->add_with<engine::Shadow>([&](engine::Shadow& s) {
        s.color = primary ? Hex("#0E8F83") : Hex("#0B1626");
        s.offset = {0, 8};
        s.blur = 1;
    });
    // The primary face is white because the gradient is shown through the image's tint; a coloured
    // face would shift the teal.
    Panel(o, primary ? engine::Color::white() : Hex("#1B2B47"), 28);
    if (primary)
        Gradient(o, Hex("#2DD4C0"), Hex("#19C3B1"));
    else
        o->add_with<engine::Outline>([](engine::Outline& l) {
            l.color = engine::Color{1, 1, 1, 0.08f};
            l.width = 2;
        });
    auto* b = o->add<engine::Button>();
    // The name is relied on outside: the win and lose screen finds "Label" to move the text aside
    // for an icon.
    engine::Object* text = Fill(o, "Label");
    auto* t = text->add<engine::Text>();
    t->set_text(label);
    t->font_size = size;
    t->bold = true;
    t->color = primary ? Hex("#0F1B2D") : engine::Color::white();
    return b;
}

engine::Object* Overlay(engine::Object* parent, const std::string& name, float alpha) {
    engine::Object* o = Fill(parent, name);
    Panel(o, Hex("#060D18", alpha), 0);
    return o;
}

// The box is fixed at 700 by 40, so captions have to be short enough for one line of size 28.
engine::Text* Section(engine::Object* parent, const std::string& name, const std::string& text,
                      float left, float top) {
    return Label(parent, name, text, 28, true, Hex("#A9B7CB"), engine::TextAlign::Left, left, top,
                 700, 40);
}

}  // namespace game::kit

namespace game::kit {
namespace {

// Fills a size x size RGBA picture from a coverage function of the pixel centre (coordinates
// from -1 to 1), supersampled 4 x 4 for smooth edges. cover gives white's alpha and brightness.
engine::PictureRef Draw(int size, const std::function<float(float, float, float*)>& cover) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(size) * size * 4, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Sums over the 16 samples: a is coverage, light is brightness weighted by that
            // coverage.
            float a = 0, light = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    // Samples sit at the centres of a 4 x 4 grid within the pixel. With size 2, x
                    // 0 and sx 0 this is 0.125 / 2 * 2 - 1 = -0.875.
                    float u = ((x + (sx + 0.5f) / 4) / size) * 2 - 1;
                    float v = ((y + (sy + 0.5f) / 4) / size) * 2 - 1;
                    // Reset for each sample, so a shape that ignores the light pointer comes out
                    // white.
                    float l = 1;
                    float c = cover(u, v, &l);
                    a += c;
                    light += c * l;
                }
            a /= 16;
            // Dividing by coverage keeps edge pixels from darkening. If 8 of 16 samples are
            // covered at light 0.8, a is 0.5 and l is 6.4 / 16 / 0.5 = 0.8. An empty pixel would
            // divide by zero, so it takes 1.
            float l = a > 0 ? light / 16 / a : 1;
            std::size_t i = (static_cast<std::size_t>(y) * size + x) * 4;
            auto level = static_cast<std::uint8_t>(std::clamp(l, 0.0f, 1.0f) * 255);
            px[i] = px[i + 1] = px[i + 2] = level;
            px[i + 3] = static_cast<std::uint8_t>(std::clamp(a, 0.0f, 1.0f) * 255);
        }
    return engine::make_picture(size, size, std::move(px));
}

// Point in the ten-cornered star polygon, points at the radius outer, inner corners at inner.
bool InStar(float u, float v, float outer, float inner) {
    const float kPi = 3.14159265f;
    float xs[10], ys[10];
    // Corners are 36 degrees apart, starting at the point with the lowest v; even ones are points,
    // odd ones inner corners.
    for (int k = 0; k < 10; ++k) {
        float ang = -kPi / 2 + k * kPi / 5;
        float r = k % 2 == 0 ? outer : inner;
        xs[k] = r * std::cos(ang);
        ys[k] = r * std::sin(ang);
    }
    bool in = false;
    // Even-odd test: each edge crossed to the right of the point flips the result. j starts at 9
    // to close the outline. The first condition skips level edges, so the division never meets
    // equal heights.
    for (int i = 0, j = 9; i < 10; j = i++)
        if ((ys[i] > v) != (ys[j] > v) &&
            u < (xs[j] - xs[i]) * (v - ys[i]) / (ys[j] - ys[i]) + xs[i])
            in = !in;
    return in;
}

}  // namespace

engine::PictureRef RingPicture(int size, float thickness) {
    // Thickness is in pixels while the picture spans 2 units: size 100 and thickness 10 give an
    // inner radius of 0.8.
    float inner = 1 - 2 * thickness / size;
    return Draw(size, [inner](float u, float v, float*) {
        float r = std::sqrt(u * u + v * v);
        return (r <= 1 && r >= inner) ? 1.0f : 0.0f;
    });
}

engine::PictureRef StarPicture(int size) {
    return Draw(size, [](float u, float v, float* light) {
        v += 0.06f;
        // A smaller star nested in this one stays at full brightness, and the rim between them is
        // dimmed to 0.8.
        if (!InStar(u, v, 0.98f, 0.42f))
            return 0.0f;
        *light = InStar(u, v, 0.78f, 0.33f) ? 1.0f : 0.8f;
        return 1.0f;
    });
}

engine::PictureRef RaysPicture(int size, int rays) {
    return Draw(size, [rays](float u, float v, float*) {
        float r = std::sqrt(u * u + v * v);
        if (r > 1)
            return 0.0f;
        float ang = std::atan2(v, u);
        // The cosine peaks once per ray. Above 0.55 it covers about 31% of each turn, so 12 rays
        // are roughly 9 degrees wide each. A whole number of rays lets the pattern meet where the
        // angle wraps.
        float s = std::cos(ang * rays);
        float beam = s > 0.55f ? 1.0f : 0.0f;
        // The beam fades with the square of the distance to the rim: 0.9 at the centre, 0.225
        // halfway, 0 at the edge.
        return beam * (1 - r) * (1 - r) * 0.9f;
    });
}

}  // namespace game::kit
