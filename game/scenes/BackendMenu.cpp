// The backend layer's objects in the menu scene, named so that the driver and the window find
// them: Profile/UserName ..., GuestLogin/Panel/MsgText and GuestLoginButton, AllCards/Viewport/
// Content (the gallery grid), Loading/Progress and Loading/ProgressBar/Fill.
#include "game/scenes/BackendMenu.h"

#include "engine/engine.h"
#include "engine/ui.h"
#include "game/backend/APIManager.h"
#include "game/backend/GuestManager.h"
#include "game/backend/UserProfileManager.h"
#include "game/model/PlayerNames.h"
#include "game/scenes/MatchTable.h"
#include "game/shell/LookKit.h"
#include "game/shell/Palette.h"
#include "game/shell/UIManager.h"

namespace game {

namespace {

// Builds the menu scene's profile card, guest prompt, card gallery and loading progress, and
// connects them to the managers that use them. AddBackendToMenu first creates the managers, then
// passes them to the builders, which store references to the new widgets in the managers' and the
// UI manager's fields. Child and Label make the objects by name, and ProfileLook then keeps the
// card in step with the name and photo, whoever sets them.
engine::Object* Child(engine::Object* parent, const char* name) {
    return engine::Engine::current().create(name, parent);
}

engine::Text* Label(engine::Object* parent, const char* name, float top, float size, bool bold,
                    engine::Color color = engine::Color::white()) {
    engine::Object* o = Child(parent, name);
    // The line is 936 wide with 72 on either side of a 1080 wide canvas. Its height follows the
    // font, so size 48 gets a box of 105.6.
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
    // Direct children are all tested before any of them is searched, so a near match wins over a
    // deeper one in an earlier branch. The parent's own name is not tested, and a null parent
    // gives null.
    for (engine::Object* c : parent->children())
        if (c->name() == name)
            return c;
    for (engine::Object* c : parent->children())
        if (engine::Object* f = Find(c, name))
            return f;
    return nullptr;
}

// The profile card's look: the photo once it has arrived, else the initials on the teal disc; a
// guest (no name filled in) sees what guest mode means instead of empty lines.
struct ProfileLook : engine::Behaviour {
    engine::Ref<engine::Image> photo;
    engine::Ref<engine::Text> initials, name, guestNote;
    std::string shownName_ = "\x01";
    bool shownPhoto_ = false;
    void on_update() override {
        engine::Image* p = photo.get();
        const bool hasPhoto = p && p->picture;
        const std::string full = name ? name->text() : std::string();
        if (hasPhoto == shownPhoto_ && full == shownName_)
            return;
        shownPhoto_ = hasPhoto;
        shownName_ = full;
        if (p)
            p->color.a = hasPhoto ? 1.0f : 0.0f;
        if (engine::Text* t = initials.get()) {
            t->set_text(full.empty() ? "G" : Initials(full));
            t->object().set_active(!hasPhoto);
        }
        if (engine::Text* g = guestNote.get())
            g->object().set_active(full.empty());
    }
};

void BuildProfile(engine::Object* profile, UserProfileManager& pm) {
    engine::Object* card = Child(profile, "ProfileCard");
    PlaceTopLeft(card, 48, 200, 984, 800);
    auto* panel = card->add<engine::Image>();
    panel->color = look::Surface();
    panel->corner_radius = 24;
    // The initials disc stands under the photo; the photo covers it once it has arrived.
    engine::Object* disc = Child(card, "Avatar");
    PlaceTopLeft(disc, 372, 56, 240, 240);
    auto* discImage = disc->add<engine::Image>();
    discImage->color = look::Teal();
    discImage->corner_radius = 120;
    engine::Text* letters = Label(disc, "Initials", 0, 96, true, look::Ink());
    Stretch(&letters->object());
    letters->align = engine::TextAlign::Center;
    engine::Object* photo = Child(card, "ProfileImage");
    PlaceTopLeft(photo, 372, 56, 240, 240);
    auto* image = photo->add<engine::Image>();
    image->corner_radius = 120;
    // Fully transparent until a picture arrives, as an image without one would hide the initials;
    // ProfileLook raises the alpha.
    image->color = engine::Color{1, 1, 1, 0};
    image->preserve_aspect = true;
    pm.profileImage = image;
    pm.userName = Label(card, "UserName", 336, 48, true);
    pm.emp_code = Label(card, "EmpCode", 436, 34, false, look::TextSecondary());
    pm.organisation = Label(card, "Organisation", 536, 34, false);
    pm.jobRole = Label(card, "JobRole", 626, 34, false, look::TextSecondary());
    // Every line is centred on the card.
    for (engine::Text* t :
         {pm.userName.get(), pm.emp_code.get(), pm.organisation.get(), pm.jobRole.get()}) {
        // Reads each line's top back from its own box, so only the left edge and width change. The
        // anchored position is the box's middle, counted downwards as negative: the name at top
        // 336 with height 105.6 has -388.8, and 388.8 - 52.8 is 336 again. On the 984 wide card,
        // 24 on either side leaves 936.
        engine::RectTransform& r = t->object().rect();
        PlaceTopLeft(&t->object(), 24, -r.anchored_position.y - r.size_delta.y / 2, 936,
                     r.size_delta.y);
        t->align = engine::TextAlign::Center;
    }
    engine::Text* note = Label(card, "GuestNote", 336, 34, false, look::TextSecondary());
    // The note takes the place of the name and the lines under it. It starts hidden and
    // ProfileLook shows it while the name is empty, so the two do not overlap.
    PlaceTopLeft(&note->object(), 60, 336, 864, 300);
    note->set_text(
        "<b>Playing as a guest</b>\nSolo duels against the computer are open to you. "
        "Open the game from your dealership app to sign in, see your profile and duel "
        "colleagues online.");
    note->wrap = true;
    note->align = engine::TextAlign::Top;
    note->object().set_active(false);
    // Added last, because it needs references to widgets that must exist by now.
    card->add_with<ProfileLook>([&](ProfileLook& l) {
        l.photo = image;
        l.initials = letters;
        l.name = pm.userName;
        l.guestNote = note;
    });
}

void BuildGuestPrompt(engine::Object* prompt, GuestManager& gm) {
    auto* dim = prompt->add<engine::Image>();
    dim->color = look::Dim(0.78f);
    engine::Object* panel = Child(prompt, "Panel");
    PlaceTopLeft(panel, 72, 640, 936, 640);
    kit::Panel(panel, look::Surface(), 32);
    kit::SoftShadow(panel, 48, 18, 0.5f);
    gm.msgText = Label(panel, "MsgText", 72, 40, false);
    gm.msgText->wrap = true;
    PlaceTopLeft(&gm.msgText->object(), 48, 72, 840, 300);
    gm.msgText->align = engine::TextAlign::Top;
    gm.msgText->color = look::TextSecondary();
    kit::Label(panel, "Title", "Guest mode", 52, true, engine::Color::white(),
               engine::TextAlign::Center, 0, 48, 936, 70);
    PlaceTopLeft(&gm.msgText->object(), 60, 150, 816, 260);
    engine::Ref<GuestManager> ref(&gm);
    kit::Button(panel, "GuestLoginButton", "Play as guest", true, 60, 456, 816, 136)
        ->on_click.add([ref] {
            if (GuestManager* g = ref.get())
                g->GuestLogin();
        });
}

void BuildGallery(engine::Object* canvas, UIManager& ui) {
    engine::Object* gallery = Child(canvas, "AllCards");
    Stretch(gallery);
    // Hidden until the gallery is opened.
    gallery->set_active(false);
    engine::Object* viewport = Child(gallery, "Viewport");
    PlaceTopLeft(viewport, 0, 200, 1080, 1560);
    engine::Object* content = Child(viewport, "Content");
    // The content is as wide as the viewport and grows downwards from its top edge.
    content->rect().anchor_min = {0, 1};
    // Anchored to both upper corners with no extra width, the content takes the viewport's full
    // width. The pivot on the top edge keeps that edge in place, so added height extends downwards
    // only.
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

// Needs the loading overlay to exist already and adds nothing without it. The text and the bar
// start hidden, so an ordinary loading screen shows neither until a progress is reported.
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
    // The fill is stretched over the whole track and is revealed from 0 to 1 by fill_amount, so
    // progress needs no change of its size.
    f->fill_method = engine::FillMethod::Horizontal;
    f->fill_amount = 0;
    bar->set_active(false);
}

}  // namespace

// The managers must be added before the builders run, since those write into their fields. A
// container that is missing from the UI manager is skipped with its part of the menu.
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
    // The buttons are looked up by name at any depth, so renaming one in the main menu silently
    // leaves it out of this list, and guest mode would no longer turn it off.
    for (const char* name : {"DealershipButton", "BrandButton", "GroupButton"})
        if (engine::Object* b = Find(main, name))
            if (auto* button = b->get<engine::Button>())
                guest->nonInteratable.emplace_back(button);
    BuildGallery(canvas, ui);
    BuildProgress(ui);
}

}  // namespace game
