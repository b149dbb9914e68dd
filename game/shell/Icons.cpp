// The icon set's pictures and the helper that places one.
#include "game/shell/Icons.h"

#include <map>

#include "engine/engine.h"

namespace game {

// Loads icon pictures by name and places them as tinted child images. AddIcon takes its picture
// from IconPicture, whose static map keeps each one for later calls.
engine::PictureRef IconPicture(const std::string& name) {
    static std::map<std::string, engine::PictureRef> pictures;
    engine::PictureRef& p = pictures[name];
    if (!p)
        p = engine::picture_from_asset("icons/" + name + ".png");
    return p;
}

engine::Image* AddIcon(engine::Object* parent, const std::string& icon, engine::Color color,
                       float left, float top, float size, const std::string& name) {
    engine::Object* o = engine::Engine::current().create(name, parent);
    engine::RectTransform& r = o->rect();
    r.anchor_min = r.anchor_max = {0, 1};
    r.pivot = {0.5f, 0.5f};
    // The pivot is the centre and y points up from the parent's top-left corner, so half the size
    // is added: left 10, top 20 and size 40 give (30, -40).
    r.anchored_position = {left + size * 0.5f, -(top + size * 0.5f)};
    r.size_delta = {size, size};
    auto* image = o->add<engine::Image>();
    image->picture = IconPicture(icon);
    image->color = color;
    image->preserve_aspect = true;
    image->raycast_target = false;
    return image;
}

}  // namespace game
