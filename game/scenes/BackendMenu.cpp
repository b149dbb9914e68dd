// The backend layer's objects in the menu scene, named so that the driver and the window find
// them: Profile/UserName ..., GuestLogin/Panel/MsgText and GuestLoginButton, AllCards/Viewport/
// Content (the gallery grid), Loading/Progress and Loading/ProgressBar/Fill.
#include "game/scenes/BackendMenu.h"

#include "engine/engine.h"
#include "engine/ui.h"
#include "game/backend/APIManager.h"
#include "game/backend/GuestManager.h"
#include "game/backend/UserProfileManager.h"
#include "game/scenes/MatchTable.h"
#include "game/shell/UIManager.h"

namespace game {

namespace {

engine::Object* Child(engine::Object* parent, const char* name) {
    return engine::Engine::current().create(name, parent);
}

engine::Text* Label(engine::Object* parent, const char* name, float top, float size, bool bold,
                    engine::Color color = engine::Color::white()) {
    engine::Object* o = Child(parent, name);
    PlaceTopLeft(o, 72, top, 936, size * 2.2f);
    auto* t = o->add<engine::Text>();
    t->font_size = size;
    t->bold = bold;
    t->color = color;
    return t;
}

// The first object of that name below parent, at any depth (the scope buttons sit in the home
// tab of the main menu).
engine::Object* Find(engine::Object* parent, const char* name) {
    if (!parent)
        return nullptr;
    for (engine::Object* c : parent->children())
        if (c->name() == name)
            return c;
    for (engine::Object* c : parent->children())
        if (engine::Object* f = Find(c, name))
            return f;
    return nullptr;
}

void BuildProfile(engine::Object* profile, UserProfileManager& pm) {
    engine::Object* card = Child(profile, "ProfileCard");
    PlaceTopLeft(card, 48, 240, 984, 760);
    auto* panel = card->add<engine::Image>();
    panel->color = look::Surface();
    panel->corner_radius = 24;
    engine::Object* photo = Child(card, "ProfileImage");
    PlaceTopLeft(photo, 372, 48, 240, 240);
    auto* image = photo->add<engine::Image>();
    image->corner_radius = 120;
    image->color = engine::Color::white();
    image->preserve_aspect = true;
    pm.profileImage = image;
    pm.userName = Label(card, "UserName", 330, 44, true);
    pm.emp_code = Label(card, "EmpCode", 440, 34, false, look::TextSecondary());
    pm.organisation = Label(card, "Organisation", 530, 34, false);
    pm.jobRole = Label(card, "JobRole", 620, 34, false, look::TextSecondary());
}

void BuildGuestPrompt(engine::Object* prompt, GuestManager& gm) {
    auto* dim = prompt->add<engine::Image>();
    dim->color = engine::Color{0, 0, 0, 0.6f};
    engine::Object* panel = Child(prompt, "Panel");
    PlaceTopLeft(panel, 72, 620, 936, 640);
    auto* bg = panel->add<engine::Image>();
    bg->color = look::Surface();
    bg->corner_radius = 24;
    gm.msgText = Label(panel, "MsgText", 72, 40, false);
    gm.msgText->wrap = true;
    PlaceTopLeft(&gm.msgText->object(), 48, 72, 840, 300);
    engine::Object* button = Child(panel, "GuestLoginButton");
    PlaceTopLeft(button, 168, 420, 600, 140);
    auto* face = button->add<engine::Image>();
    face->color = look::Teal();
    face->corner_radius = 28;
    engine::Ref<GuestManager> ref(&gm);
    button->add<engine::Button>()->on_click.add([ref] {
        if (GuestManager* g = ref.get())
            g->GuestLogin();
    });
    engine::Object* caption = Child(button, "Label");
    Stretch(caption);
    auto* t = caption->add<engine::Text>();
    t->set_text("Play as guest");
    t->font_size = 40;
    t->bold = true;
    t->color = look::Ink();  // navy on the teal of a primary action
}

void BuildGallery(engine::Object* canvas, UIManager& ui) {
    engine::Object* gallery = Child(canvas, "AllCards");
    Stretch(gallery);
    gallery->set_active(false);
    engine::Object* viewport = Child(gallery, "Viewport");
    PlaceTopLeft(viewport, 0, 200, 1080, 1560);
    engine::Object* content = Child(viewport, "Content");
    // The content is as wide as the viewport and grows downwards from its top edge.
    content->rect().anchor_min = {0, 1};
    content->rect().anchor_max = {1, 1};
    content->rect().pivot = {0.5f, 1};
    content->rect().size_delta = {0, 0};
    content->rect().anchored_position = {0, 0};
    ui.allCardsParent = content;
    // The gallery draws below the loading overlay, which was built before it.
    if (engine::Object* loading = ui.loadingCanvas.get())
        if (loading->parent() == canvas)
            gallery->set_sibling_index(loading->sibling_index());
}

void BuildProgress(UIManager& ui) {
    engine::Object* loading = ui.loadingCanvas.get();
    if (!loading)
        return;
    engine::Text* line = Label(loading, "Progress", 1040, 34, false, look::TextSecondary());
    line->object().set_active(false);
    engine::Object* bar = Child(loading, "ProgressBar");
    PlaceTopLeft(bar, 240, 1140, 600, 16);
    auto* track = bar->add<engine::Image>();
    track->color = look::Surface();
    track->corner_radius = 8;
    engine::Object* fill = Child(bar, "Fill");
    Stretch(fill);
    auto* f = fill->add<engine::Image>();
    f->color = look::Teal();
    f->corner_radius = 8;
    f->fill_method = engine::FillMethod::Horizontal;
    f->fill_amount = 0;
    bar->set_active(false);
}

}  // namespace

void AddBackendToMenu(engine::Object* canvas, engine::Object* managers, UIManager& ui) {
    managers->add<APIManager>();
    auto* profile = managers->add<UserProfileManager>();
    auto* guest = managers->add<GuestManager>();
    if (engine::Object* p = ui.profileContainer.get())
        BuildProfile(p, *profile);
    if (engine::Object* g = ui.guestLoginCanvas.get())
        BuildGuestPrompt(g, *guest);
    // Guest mode turns off the multiplayer scopes.
    engine::Object* main = ui.mainContainer.get();
    for (const char* name : {"DealershipButton", "BrandButton", "GroupButton"})
        if (engine::Object* b = Find(main, name))
            if (auto* button = b->get<engine::Button>())
                guest->nonInteratable.emplace_back(button);
    BuildGallery(canvas, ui);
    BuildProgress(ui);
}

}  // namespace game
