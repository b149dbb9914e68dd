// Panels, labels, buttons and list viewports of the standings screens.
#include "game/screens/StandingsLook.h"

#include "engine/decor.h"
#include "engine/engine.h"
#include "game/model/ServerStatics.h"
#include "game/screens/ListStack.h"
#include "game/shell/Icons.h"
#include "game/shell/LookKit.h"
#include "game/shell/Palette.h"
#include "game/shell/Scroll.h"

namespace game::standings_look {

engine::Color TierColor(standings::Tier tier) {
    switch (tier) {
        case standings::Tier::Bronze:
            return kit::Hex(ServerStatics::BRONZE.c_str());
        case standings::Tier::Silver:
            return kit::Hex(ServerStatics::SILVER.c_str());
        case standings::Tier::Gold:
            return kit::Hex(ServerStatics::GOLD.c_str());
        case standings::Tier::Diamond:
            return kit::Hex(ServerStatics::DIAMOND.c_str());
        case standings::Tier::Ruby:
            return kit::Hex(ServerStatics::RUBY.c_str());
    }
    return engine::Color::white();
}

engine::Color PodiumColor(int rank) {
    switch (rank) {
        case 1:
            return kit::Hex(ServerStatics::GOLD.c_str());
        case 2:
            return kit::Hex(ServerStatics::SILVER.c_str());
        case 3:
            return kit::Hex(ServerStatics::BRONZE.c_str());
        default:
            return look::Track();
    }
}

engine::PictureRef MedalPicture(standings::Tier tier) {
    // One picture per tier for the run, so the window uploads each medal once.
    static engine::PictureRef medals[standings::kTierCount];
    // The tier's numeric value is the array index, so the tiers have to start at 0 or above and
    // stay below kTierCount.
    engine::PictureRef& medal = medals[static_cast<int>(tier)];
    // Loads on first use; a slot that is still empty afterwards is tried again at the next call.
    if (!medal)
        medal = engine::picture_from_asset(standings::MedalAsset(tier));
    return medal;
}

void Place(engine::Object* o, float left, float top, float width, float height) {
    PlaceTopLeft(o, left, top, width, height);
}

// With the anchors on both side edges, size_delta.x is the difference from the parent's width, not
// a width. Margins of 40 left and 20 right in a parent 1000 wide give -60, so the row is 940 wide,
// and its centre shifts 10 to the right.
void PlaceRow(engine::Object* o, float left, float right, float top, float height) {
    engine::RectTransform& r = o->rect();
    r.anchor_min = {0, 1};
    r.anchor_max = {1, 1};
    r.pivot = {0.5f, 1};
    r.size_delta = {-(left + right), height};
    r.anchored_position = {(left - right) * 0.5f, -top};
}

// Both axes work like the width in PlaceRow, with y pointing up. A top margin of 100 and a bottom
// one of 20 take 120 off the height and move the centre by (20 - 100) / 2 = -40, which is
// downwards.
void PlaceFill(engine::Object* o, float left, float top, float right, float bottom) {
    engine::RectTransform& r = o->rect();
    r.anchor_min = {0, 0};
    r.anchor_max = {1, 1};
    r.pivot = {0.5f, 0.5f};
    r.size_delta = {-(left + right), -(top + bottom)};
    r.anchored_position = {(left - right) * 0.5f, (bottom - top) * 0.5f};
}

engine::Text* Label(engine::Object* o, const std::string& name, const std::string& text, float size,
                    bool bold, engine::TextAlign align, engine::Color color) {
    engine::Object* node = Node(o, name);
    Stretch(node);
    engine::Text* t = kit::AddText(node, text, size, bold, align, color);
    t->wrap = false;
    return t;
}

engine::Text* LabelAt(engine::Object* parent, const std::string& name, const std::string& text,
                      float size, bool bold, engine::TextAlign align, engine::Color color,
                      float left, float top, float width, float height) {
    engine::Object* node =
        kit::TextNode(parent, name, text, size, bold, align, color, left, top, width, height);
    engine::Text* t = node->get<engine::Text>();
    t->wrap = false;
    return t;
}

engine::Button* ActionButton(engine::Object* parent, const std::string& name,
                             const std::string& label, bool primary, float left, float top,
                             float width, float height) {
    engine::Object* o = Node(parent, name);
    Place(o, left, top, width, height);
    // The lip is a darker copy of the face 8 units lower, drawn first.
    engine::Object* lip = Node(o, "Lip");
    Place(lip, 0, 8, width, height);
    Panel(lip, primary ? look::TealDeep() : look::PanelLip(), 28)->raycast_target = false;
    engine::Object* face = Node(o, "Face");
    Stretch(face);
    Panel(face, primary ? look::Teal() : look::Surface(), 28)->raycast_target = false;
    auto* hit = Panel(o, engine::Color::clear(), 28);
    (void)hit;
    auto* button = o->add<engine::Button>();
    Label(face, "Label", label, kBody, true, engine::TextAlign::Center,
          primary ? look::Ink() : engine::Color::white());
    return button;
}

engine::Button* BackButton(engine::Object* parent, const std::string& name) {
    engine::Object* o = Node(parent, name);
    Place(o, 40, 56, 120, 120);
    engine::Object* disc = Node(o, "Disc");
    Place(disc, 8, 8, 104, 104);
    Panel(disc, look::Surface(), 52)->raycast_target = false;
    disc->add<engine::Outline>()->color = look::Hairline();
    Panel(o, engine::Color::clear(), 60);
    AddIcon(disc, "back", look::Teal(), 30, 30, 44, "Chevron");
    return o->add<engine::Button>();
}

engine::Object* Notice(engine::Object* parent, const std::string& name, const std::string& heading,
                       const std::string& body, float top) {
    engine::Object* notice = Node(parent, name);
    Place(notice, 48, top, 984, 250);
    Panel(notice, look::Surface(), 24);
    notice->add<engine::Outline>()->color = look::Hairline();
    LabelAt(notice, "Heading", heading, kHeading, true, engine::TextAlign::Center,
            engine::Color::white(), 0, 60, 984, 60);
    // The body wraps inside the panel's padding: a sentence longer than a line ran past both
    // edges of the panel.
    LabelAt(notice, "Body", body, kBody, false, engine::TextAlign::Top, look::TextSecondary(), 48,
            132, 888, 100)
        ->wrap = true;
    notice->set_active(false);
    return notice;
}

void Backdrop(engine::Object* o) {
    // The gradient replaces the flat colour; white leaves it untinted.
    Panel(o, engine::Color::white(), 0);
    auto* g = o->add<engine::Gradient>();
    g->top = look::NavyLift();
    g->bottom = look::NavyDeep();
}

engine::Object* ScrollList(engine::Object* parent, const std::string& name, float left, float top,
                           float width, float height, float spacing) {
    engine::Object* viewport = Node(parent, name);
    if (height > 0)
        Place(viewport, left, top, width, height);
    else
        PlaceFill(viewport, left, top, left, 0);
    viewport->add<engine::RectMask>();
    // A clear image makes the whole viewport a target for drags, gaps between rows included.
    Panel(viewport, engine::Color::clear(), 0);
    engine::Object* content = Node(viewport, "Content");
    PlaceRow(content, 0, 0, 0, 0);
    auto* stack = content->add<ListStack>();
    stack->spacing = spacing;
    stack->paddingBottom = 24;
    // The game's inertial scroller moves the content; the wheel moves 80 units a step, towards
    // earlier rows when turned away.
    auto* scroll = viewport->add<Scroll>();
    scroll->viewport = viewport;
    scroll->content = content;
    scroll->scrollSensitivity = -80;
    return content;
}

}  // namespace game::standings_look
