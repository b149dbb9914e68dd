// Builders of the match table and its screens on the portrait reference canvas.
#include "game/scenes/MatchTable.h"

#include <map>

#include "engine/decor.h"
#include "engine/engine.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "game/match/CardDataElement.h"
#include "game/match/CardField.h"
#include "game/match/GamePlayManager.h"
#include "game/match/Player.h"
#include "game/match/TimerManager.h"
#include "game/match/WaitingPlayer.h"
#include "game/match/WinLoseDisplay.h"
#include "game/model/CardData.h"
#include "game/scenes/TableLook.h"
#include "game/shell/Icons.h"
#include "game/shell/LookKit.h"
#include "game/shell/MessageBox.h"
#include "game/shell/Palette.h"
#include "game/shell/UIManager.h"

namespace game {

namespace {

// Sizes of the type scale, in canvas units.
constexpr float kTitle = 64;
constexpr float kHeading = 44;
constexpr float kBody = 34;
constexpr float kCaption = 26;

// The card view's own size: 984 wide, picture, name and six rows of 120 with 8 between.
constexpr float kCardWidth = 984;
constexpr float kCardHeight = 1060;

engine::Object* Node(engine::Object* parent, const std::string& name) {
    return engine::Engine::current().create(name, parent);
}

engine::Image* AddImage(engine::Object* o, engine::Color color, float radius = 0) {
    auto* image = o->add<engine::Image>();
    image->color = color;
    image->corner_radius = radius;
    return image;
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

// A full-width action button: a rounded face with a centred label.
engine::Button* ActionButton(engine::Object* parent, const std::string& name,
                             const std::string& label, bool primary, float left, float top,
                             float width, float height) {
    return kit::Button(parent, name, label, primary, left, top, width, height, kHeading);
}

// A picture drawn from the packaged match art, one shared picture per file for the run.
engine::PictureRef Art(const std::string& file) {
    static std::map<std::string, engine::PictureRef> pictures;
    engine::PictureRef& p = pictures[file];
    if (!p) {
        p = engine::picture_from_asset("match/" + file);
    }
    return p;
}

engine::Image* AddArt(engine::Object* o, const std::string& file) {
    engine::Image* image = AddImage(o, engine::Color::white());
    image->picture = Art(file);
    image->raycast_target = false;
    return image;
}

constexpr const char* kAttributeIcons[kAttributeCount] = {"icon-price.png",  "icon-range.png",
                                                          "icon-charge.png", "icon-battery.png",
                                                          "icon-power.png",  "icon-boot.png"};

// The light name plate of a side: the turn glow behind it, avatar, name and the count chip.
void BuildPlate(engine::Object* parent, const std::string& name, Player& player, float left,
                float top, bool opponent) {
    engine::Object* plate = Node(parent, name);
    PlaceTopLeft(plate, left, top, 420, 96);
    // The turn glow reaches 36 beyond the pill on every side; it is clear between turns.
    engine::Object* glow = Node(plate, "PlayerCard");
    PlaceTopLeft(glow, -36, -36, 420 + 72, 96 + 72);
    player.overlayCard_Active = Art("plate-glow.png");
    player.overlayCard_Inactive = Art("plate-idle.png");
    player.playerCard = AddImage(glow, engine::Color::white());
    player.playerCard->picture = player.overlayCard_Inactive;
    player.playerCard->raycast_target = false;
    engine::Object* face = Node(plate, "Plate");
    Stretch(face);
    AddImage(face, look::Plate(), 48);
    kit::SoftShadow(face, 24, 8, 0.3f);
    // The avatar: the side's initials on teal, or the computer's robot on navy (PlateLook picks
    // which once the match is known).
    engine::Object* avatar = Node(plate, "Avatar");
    PlaceTopLeft(avatar, 12, 12, 72, 72);
    engine::Image* disc = AddImage(avatar, opponent ? look::Ink() : look::Teal(), 36);
    engine::Text* initials = TextNode(avatar, "Initials", "", kCaption + 2, true,
                                      engine::TextAlign::Center, look::Ink(), 0, 0, 72, 72)
                                 ->get<engine::Text>();
    engine::Object* robot = &AddIcon(avatar, "robot", look::Teal(), 14, 14, 44, "Robot")->object();
    robot->set_active(opponent);
    initials->object().set_active(!opponent);
    // The side's own name text (tinted by the turn) stays out of sight; the plate shows the
    // short name in bold near-black instead.
    engine::Object* nameHolder = Node(plate, "NameSource");
    nameHolder->set_active(false);
    player.playerName =
        TextNode(nameHolder, "PlayerName", opponent ? "Computer" : "Player", kBody, true,
                 engine::TextAlign::Left, engine::Color::black(), 102, 0, 206, 96)
            ->get<engine::Text>();
    engine::Text* shortName = TextNode(plate, "ShortName", opponent ? "Computer" : "Player", kBody,
                                       true, engine::TextAlign::Left, look::Ink(), 102, 0, 206, 96)
                                  ->get<engine::Text>();
    shortName->wrap = false;
    plate->add_with<PlateLook>([&](PlateLook& l) {
        l.player = &player;
        l.shortName = shortName;
        l.initials = initials;
        l.disc = disc;
        l.robot = robot;
        l.opponent = opponent;
        l.personColor = look::Teal();
        l.computerColor = look::Ink();
    });
    engine::Object* chip = Node(plate, "CountChip");
    PlaceTopLeft(chip, 304, 16, 104, 64);
    AddImage(chip, look::Ink(), 32);
    AddIcon(chip, "cards", look::Teal(), 14, 16, 32);
    engine::Object* count = Node(chip, "PlayerScore");
    PlaceTopLeft(count, 44, 0, 52, 64);
    player.playerScore =
        AddText(count, "0", kBody, true, engine::TextAlign::Center, engine::Color::white());
}

// A side's card container: the card views sit centred on it, full size, the stack rising above.
engine::Object* CardContainer(engine::Object* parent, const std::string& name, float centreX,
                              float centreY, float scale) {
    engine::Object* c = Node(parent, name);
    c->rect().anchor_min = c->rect().anchor_max = {0, 1};
    c->rect().pivot = {0.5f, 0.5f};
    c->rect().anchored_position = {centreX, -centreY};
    c->rect().size_delta = {kCardWidth, kCardHeight};
    c->rect().scale = scale;
    return c;
}

// On the table's X: asks before it leaves, since a tap by mistake would end the match at once and
// count it as played and not won. Once the match is over, or with no message box, it leaves
// straight away.
class LeaveAsk : public engine::Behaviour {
  public:
    void Ask() {
        GamePlayManager* gm = GamePlayManager::ins;
        if (!gm)
            return;
        MessageBox* box = MessageBox::Ins();
        if (!box || gm->gameState == GameState::GAME_OVER) {
            gm->OnExitGame();
            return;
        }
        Drop();
        asked_ = gm->isMultiplayer() ? "Leave the duel? Your colleague wins it."
                                     : "Leave the match? It counts as played, not won.";
        box->Show(asked_, MsgType::YESNOBOTH, 1, {});
        box->setOkText("Leave");
        box->setCancelText("Stay");
        engine::Ref<LeaveAsk> self = this;
        ok_ = box->OnOkClicked.add([self] {
            LeaveAsk* me = self.get();
            if (!me)
                return;
            // Another message may have taken the box's place meanwhile; its OK is not a leave.
            MessageBox* b = MessageBox::Ins();
            const bool mine = b && b->msgTxt && b->msgTxt->text() == me->asked_;
            me->Drop();
            if (mine && GamePlayManager::ins)
                GamePlayManager::ins->OnExitGame();
        });
        cancel_ = box->OnCancelClicked.add([self] {
            if (LeaveAsk* me = self.get())
                me->Drop();
        });
    }
    void on_destroy() override { Drop(); }

  private:
    void Drop() {
        if (MessageBox* box = MessageBox::Ins()) {
            box->OnOkClicked.remove(ok_);
            box->OnCancelClicked.remove(cancel_);
        }
        ok_ = cancel_ = 0;
    }
    std::string asked_;
    engine::CallbackId ok_ = 0, cancel_ = 0;
};

}  // namespace

engine::Template CardTemplate() {
    return [](engine::Object* parent) {
        engine::Object* view = Node(parent, "Card");
        view->rect().size_delta = {kCardWidth, kCardHeight};
        auto* card = view->add<CardDataElement>();

        engine::Object* content = Node(view, "Content");
        Stretch(content);
        AddImage(content, engine::Color::white(), 24);
        kit::SoftShadow(content);
        card->objectToDisable = content;

        engine::Object* picture = Node(content, "Picture");
        PlaceTopLeft(picture, 18, 18, kCardWidth - 36, 184);
        AddImage(picture, engine::Color::white(), 16);
        kit::Gradient(picture, kit::Hex("#E9F0F8"), kit::Hex("#D2DEEC"));
        picture->add<engine::RectMask>();
        // A pale disc behind the car, as the studio light of the mockups.
        engine::Object* halo = Node(picture, "Halo");
        PlaceTopLeft(halo, 430, -70, 320, 320);
        AddImage(halo, engine::Color{1, 1, 1, 0.45f}, 160)->raycast_target = false;
        engine::Object* car = Node(picture, "CarImage");
        // The car right of centre, as tall as the panel.
        PlaceTopLeft(car, 300, 6, 540, 172);
        card->carImage = AddImage(car, engine::Color::white());
        card->carImage->preserve_aspect = true;
        engine::Object* disc = Node(picture, "LogoDisc");
        PlaceTopLeft(disc, 16, 16, 84, 84);
        AddImage(disc, engine::Color::white(), 42);
        engine::Object* logo = Node(disc, "Logo");
        PlaceTopLeft(logo, 12, 12, 60, 60);
        card->logo = AddImage(logo, engine::Color::white());
        card->logo->preserve_aspect = true;

        card->carName = TextNode(content, "CarName", "", kHeading, true, engine::TextAlign::Left,
                                 look::Ink(), 28, 202, kCardWidth - 56, 80)
                            ->get<engine::Text>();

        engine::Object* stats = Node(content, "Stats");
        PlaceTopLeft(stats, 18, 282, kCardWidth - 36, 6 * 120 + 5 * 8);
        engine::Ref<engine::Text>* values[kAttributeCount] = {
            &card->price,           &card->maxRange, &card->chargeTime,
            &card->batteryCapacity, &card->power,    &card->bootCapacity};
        for (int i = 0; i < kAttributeCount; ++i) {
            const std::string caption(kAttributeCaptions[i]);
            engine::Object* row = Node(stats, caption);
            PlaceTopLeft(row, 0, i * 128.0f, kCardWidth - 36, 120);
            // The rest colour is a gradient under the row's tint, so the game's white tint shows
            // the light grey and a result colour shows through almost unchanged.
            AddImage(row, engine::Color::white(), 16);
            kit::Gradient(row, kit::Hex("#F1F5F9"), kit::Hex("#F1F5F9"));
            auto* button = row->add<engine::Button>();
            auto* field = row->add<CardField>();
            engine::Object* icon = Node(row, "Icon");
            PlaceTopLeft(icon, 20, 24, 72, 72);
            AddImage(icon, engine::Color::rgba8(0xDD, 0xF5, 0xF2), 18);
            engine::Object* glyph = Node(icon, "Glyph");
            PlaceTopLeft(glyph, 12, 12, 48, 48);
            AddArt(glyph, kAttributeIcons[i]);
            TextNode(row, "Caption", caption, kBody, false, engine::TextAlign::Left,
                     engine::Color::rgba8(0x4A, 0x5B, 0x73), 114, 0, 330, 120);
            // The rule arrow: down where the lower value wins, up where the higher wins.
            TextNode(row, "Rule", kAttributeIsLower[i] ? "\u2193" : "\u2191", kBody, true,
                     engine::TextAlign::Left, engine::Color::rgba8(0x7A, 0x8A, 0xA0),
                     128 + 21.0f * static_cast<float>(caption.size()), 0, 40, 120);
            // The WON / LOST tag of a picked row, a light pill left of the value.
            engine::Object* tag = Node(row, "Tag");
            PlaceTopLeft(tag, 520, 32, 132, 56);
            AddImage(tag, engine::Color{1, 1, 1, 0.25f}, 28);
            engine::Object* tagText = Node(tag, "Label");
            Stretch(tagText);
            AddText(tagText, "", kCaption, true, engine::TextAlign::Center, engine::Color::white());
            tag->set_active(false);
            engine::Object* value =
                TextNode(row, "Value", "", kHeading, true, engine::TextAlign::Right, look::Ink(),
                         500, 0, kCardWidth - 36 - 500 - 32, 120);
            *values[i] = value->get<engine::Text>();
            field->textElement = value->get<engine::Text>();
            card->cardsFields.emplace_back(button);
        }

        // The card back: navy with teal stripes; opacity 1 hides the face.
        engine::Object* cover = Node(view, "Cover");
        Stretch(cover);
        card->cardCover = AddArt(cover, "card-back.png");
        // The opponent's values read as dots until a round reveals them.
        view->add<ValueDots>();
        view->add<DealCover>();
        return view;
    };
}

engine::Object* BuildGamePlayContainer(engine::Object* parent, UIManager& ui,
                                       engine::Object* managers) {
    engine::Object* screen = Node(parent, "GamePlay");
    Stretch(screen);
    AddImage(screen, engine::Color::white());
    kit::Gradient(screen, kit::Hex("#16304F"), kit::Hex("#0A1322"));
    // Cards on their way in or out stay inside the table, never over the window's margins.
    screen->add<engine::RectMask>();
    ui.gamePlayContainer = screen;
    GamePlayManager* gm = managers->get<GamePlayManager>();

    // The opponent's side at the top: its stack at 0.4 scale, the plate and the leave button.
    engine::Object* opponentSide = Node(screen, "OpponentPlayer");
    Stretch(opponentSide);
    auto* opponent = opponentSide->add<Player>();
    opponent->isOpponentPlayer = true;
    opponent->cardParent = CardContainer(opponentSide, "OpponentCards", 40 + 197, 76 + 212, 0.4f);
    BuildPlate(opponentSide, "OpponentPlate", *opponent, 476, 40, true);

    engine::Button* leave = ActionButton(screen, "LeaveButton", "", false, 928, 40, 104, 104);
    leave->object().get<engine::Image>()->corner_radius = 52;
    AddIcon(&leave->object(), "close", engine::Color::white(), 28, 28, 48);
    auto* ask = leave->object().add<LeaveAsk>();
    leave->on_click.add([ask = engine::Ref<LeaveAsk>(ask)] {
        if (LeaveAsk* a = ask.get())
            a->Ask();
    });

    // The round pop-up beside the opponent's card, with the gold stat-type ribbon.
    engine::Object* pop = Node(screen, "RoundPopUp");
    PlaceTopLeft(pop, 476, 176, 556, 330);
    AddImage(pop, engine::Color::white(), 24);
    ui.roundPopUP = pop;
    ui.roundPopUPText = TextNode(pop, "RoundPopUpText", "", kHeading, false,
                                 engine::TextAlign::TopLeft, look::Ink(), 36, 34, 500, 170)
                            ->get<engine::Text>();
    engine::Object* ribbon = Node(pop, "Ribbon");
    PlaceTopLeft(ribbon, -16, 236, 588, 72);
    AddImage(ribbon, look::Gold(), 8);
    engine::Object* type = Node(ribbon, "RoundPopUpTypeText");
    Stretch(type);
    ui.roundPopUPTypeText =
        AddText(type, "", kCaption, true, engine::TextAlign::Center, look::Ink());
    pop->set_active(false);

    // The note while the room link is lost and being mended; the match goes on under it.
    engine::Object* note =
        TextNode(screen, "ReconnectingNote", "Reconnecting...", kCaption, true,
                 engine::TextAlign::Center, look::TextSecondary(), 390, 480, 300, 36);
    ui.reconnectingNote = note;
    note->set_active(false);

    // The timer strip: the game time on the left, the draining round ring on the right.
    engine::Object* timers = Node(screen, "Timers");
    PlaceTopLeft(timers, 48, 520, 984, 104);
    AddImage(timers, look::Surface(), 24);
    auto* tm = managers->add<TimerManager>();
    tm->gameTimerText = TextNode(timers, "GameTimerText", "Game 0:30 remaining", kBody, false,
                                 engine::TextAlign::Left, look::TextSecondary(), 32, 0, 560, 104)
                            ->get<engine::Text>();
    TextNode(timers, "RoundLabel", "ROUND", kCaption, true, engine::TextAlign::Right,
             look::TextSecondary(), 600, 0, 210, 104);
    // The ring: a faint track (the marker, white or red) under the teal ring that drains.
    engine::Object* marker = Node(timers, "TimerTopStatic");
    PlaceTopLeft(marker, 836, -14, 132, 132);
    tm->timerTopStatic = AddArt(marker, "ring-track.png");
    engine::Object* ring = Node(timers, "TimerTop");
    PlaceTopLeft(ring, 836, -14, 132, 132);
    tm->timerTop = AddArt(ring, "ring.png");
    tm->timerTop->color = tm->ringColor;
    tm->timerTop->fill_method = engine::FillMethod::Radial;
    tm->timerText = TextNode(timers, "TimerText", "0:10", kBody, true, engine::TextAlign::Center,
                             engine::Color::white(), 836, -14, 132, 132)
                        ->get<engine::Text>();

    // The user's side: the top card full width, the plate below it.
    engine::Object* mySide = Node(screen, "MyPlayer");
    Stretch(mySide);
    auto* me = mySide->add<Player>();
    me->cardParent = CardContainer(mySide, "MyCards", 540, 684 + kCardHeight / 2, 1);
    BuildPlate(mySide, "MyPlate", *me, 48, 1784, false);
    engine::Object* turn = Node(mySide, "YourTurn");
    PlaceTopLeft(turn, 748, 1784, 284, 96);
    engine::Object* dot = Node(turn, "Dot");
    PlaceTopLeft(dot, 0, 34, 28, 28);
    AddImage(dot, look::Teal(), 14);
    dot->add_with<engine::Shadow>([](engine::Shadow& s) {
        s.color = kit::Hex("#19C3B1", 0.6f);
        s.offset = {0, 0};
        s.blur = 16;
    });
    TextNode(turn, "Label", "YOUR TURN", kBody, true, engine::TextAlign::Right, look::Teal(), 40, 0,
             244, 96);
    turn->set_active(false);
    me->turnLabel = turn;

    // "Time's up": a short notice when a round runs out of time, with what happens to the cards.
    // It stands where the round pop-up would (a round that runs out has none), clear of the
    // timer strip, whose game time goes on.
    engine::Object* timeUp = Node(screen, "TimeUp");
    PlaceTopLeft(timeUp, 476, 176, 556, 312);
    AddImage(timeUp, look::LossRed(), 24);
    kit::SoftShadow(timeUp, 36, 12, 0.45f);
    AddIcon(timeUp, "clock", engine::Color::white(), 36, 36, 64);
    TextNode(timeUp, "Label", "Time's up", kHeading + 8, true, engine::TextAlign::Left,
             engine::Color::white(), 124, 20, 400, 80);
    TextNode(timeUp, "Reason",
             "No pick in time, so the round is a draw: both top cards go to the "
             "bottom of their hands.",
             kCaption + 4, false, engine::TextAlign::TopLeft, engine::Color::white(), 36, 124, 484,
             170);
    timeUp->set_active(false);
    screen->add_with<TimeUpNotice>([&](TimeUpNotice& n) {
        n.banner = timeUp;
        n.givesWayTo = pop;
    });

    if (gm) {
        gm->AttachTable({me, opponent, tm, &ui, MatchSeams::messenger});
    }
    screen->set_active(false);
    return screen;
}

namespace {

// A result headline with its darker copy 8 units below it.
engine::Text* Headline(engine::Object* panel, const std::string& name, const std::string& text,
                       engine::Color color, engine::Color shade, engine::Text** shadow = nullptr) {
    engine::Text* back = TextNode(panel, name + "Shadow", text, 120, true,
                                  engine::TextAlign::Center, shade, 0, 768, 1080, 180)
                             ->get<engine::Text>();
    if (shadow)
        *shadow = back;
    return TextNode(panel, name, text, 120, true, engine::TextAlign::Center, color, 0, 760, 1080,
                    180)
        ->get<engine::Text>();
}

// The medallion of a loss or a draw: a ring in the result's colour around the card mark, on a
// soft halo of the same colour, where the win has its star.
engine::Object* Medallion(engine::Object* panel, engine::Color color) {
    engine::Object* halo = Node(panel, "Halo");
    PlaceTopLeft(halo, 240, 240, 600, 600);
    engine::Color soft = color;
    soft.a = 0.12f;
    AddImage(halo, soft, 300);
    engine::Object* ring = Node(panel, "Medal");
    PlaceTopLeft(ring, 390, 390, 300, 300);
    AddImage(ring, color, 150);
    kit::SoftShadow(ring, 40, 14, 0.4f);
    engine::Object* inner = Node(ring, "Inner");
    PlaceTopLeft(inner, 22, 22, 256, 256);
    AddImage(inner, look::Navy(), 128);
    engine::Object* back = Node(inner, "CardBack");
    PlaceTopLeft(back, 62, 56, 96, 132);
    AddImage(back, look::Gold(), 16);
    engine::Object* front = Node(inner, "CardFront");
    PlaceTopLeft(front, 100, 70, 96, 132);
    AddImage(front, look::Teal(), 16);
    AddIcon(front, "bolt", look::Ink(), 20, 34, 56);
    return ring;
}

// One side of the final cards: the avatar disc (initials, or the robot for the computer), the
// short name and the count with its caption.
struct FinalSideParts {
    engine::Text *initials, *name, *count;
    engine::Object* robot;
};
FinalSideParts FinalSide(engine::Object* panel, const std::string& prefix, float centreX,
                         bool user) {
    engine::Object* disc = Node(panel, prefix + "Avatar");
    PlaceTopLeft(disc, centreX - 52, 84, 104, 104);
    AddImage(disc, user ? look::Teal() : kit::Hex("#213859"), 52);
    if (user)
        disc->add_with<engine::Shadow>([](engine::Shadow& sh) {
            sh.color = kit::Hex("#19C3B1", 0.45f);
            sh.offset = {0, 0};
            sh.blur = 28;
        });
    FinalSideParts side{};
    side.initials = TextNode(disc, "Initials", "", kHeading - 6, true, engine::TextAlign::Center,
                             user ? look::Ink() : engine::Color::white(), 0, 0, 104, 104)
                        ->get<engine::Text>();
    side.robot = &AddIcon(disc, "robot", look::TextSecondary(), 24, 24, 56, "Robot")->object();
    side.robot->set_active(false);
    side.name =
        TextNode(panel, prefix + "Name", "", kBody + 2, true, engine::TextAlign::Center,
                 user ? engine::Color::white() : look::TextSecondary(), centreX - 200, 196, 400, 56)
            ->get<engine::Text>();
    side.count = TextNode(panel, prefix + "Final", "", 76, true, engine::TextAlign::Right,
                          engine::Color::white(), centreX - 170, 250, 200, 96)
                     ->get<engine::Text>();
    TextNode(panel, prefix + "Caption", "cards", kCaption + 2, false, engine::TextAlign::Left,
             look::TextSecondary(), centreX + 40, 268, 140, 70);
    return side;
}

}  // namespace

engine::Object* BuildWinLoseContainer(engine::Object* parent, UIManager& ui) {
    engine::Object* screen = Node(parent, "WinLose");
    Stretch(screen);
    AddImage(screen, engine::Color::white());
    kit::Gradient(screen, kit::Hex("#16304F"), kit::Hex("#0A1322"));
    auto* display = screen->add<WinLoseDisplay>();
    ui.winLoseContainer = screen;
    ui.winLoseDisplay = display;

    // The win: rays behind a gold star, then the headline.
    engine::Object* win = Node(screen, "WinPanel");
    Stretch(win);
    engine::Object* rays = Node(win, "Rays");
    PlaceTopLeft(rays, -60, -40, 1200, 1200);
    AddArt(rays, "rays.png");
    engine::Object* star = Node(win, "Star");
    PlaceTopLeft(star, 340, 300, 400, 400);
    AddArt(star, "star.png");
    // The win line the match sets stays out of sight; WinLine draws it as the headline with the
    // online score on a line of its own below it.
    engine::Object* lineSource = Node(win, "WinLineSource");
    lineSource->set_active(false);
    display->winText =
        AddText(lineSource, "YOU WIN!", kHeading, true, engine::TextAlign::Center, look::Gold());
    engine::Text* winShadow = nullptr;
    engine::Text* headline =
        Headline(win, "WinText", "YOU WIN!", look::Gold(), kit::Hex("#C98A1B"), &winShadow);
    engine::Text* score = TextNode(win, "WinScore", "", kHeading, true, engine::TextAlign::Center,
                                   look::Gold(), 48, 870, 984, 64)
                              ->get<engine::Text>();
    score->object().set_active(false);
    win->add_with<WinLine>([&](WinLine& l) {
        l.source = display->winText.get();
        l.headline = headline;
        l.headlineShadow = winShadow;
        l.score = score;
    });
    display->winPanel = win;

    // The confetti falls over the top of the screen, in front of the rays and the star: two
    // copies of one layer, one above the other, moving down without end.
    engine::Object* confetti = Node(screen, "StarParticles");
    PlaceTopLeft(confetti, 0, 0, 1080, 1000);
    confetti->add<engine::RectMask>();
    engine::Object* fallA = Node(confetti, "ConfettiA");
    PlaceTopLeft(fallA, 0, 0, 1080, 1000);
    AddArt(fallA, "confetti.png");
    engine::Object* fallB = Node(confetti, "ConfettiB");
    PlaceTopLeft(fallB, 0, -1000, 1080, 1000);
    AddArt(fallB, "confetti.png");
    display->starParticles = confetti;

    // The loss and the draw: a medallion in the result's colour where the win has its star.
    engine::Object* lose = Node(screen, "LosePanel");
    Stretch(lose);
    Medallion(lose, look::LossRed());
    Headline(lose, "LoseText", "YOU LOSE", look::LossRed(), kit::Hex("#8E2A2E"));
    display->losePanel = lose;

    engine::Object* draw = Node(screen, "DrawPanel");
    Stretch(draw);
    Medallion(draw, look::DrawAmber());
    Headline(draw, "DrawText", "DRAW", look::DrawAmber(), kit::Hex("#A86F1A"));
    display->drawPanel = draw;

    engine::Text* subtitle =
        TextNode(screen, "Subtitle", "", kBody + 2, false, engine::TextAlign::Center,
                 look::TextSecondary(), 48, 936, 984, 64)
            ->get<engine::Text>();

    engine::Object* final = Node(screen, "FinalCards");
    PlaceTopLeft(final, 48, 1028, 984, 404);
    AddImage(final, look::Surface(), 24);
    final->add_with<engine::Outline>([](engine::Outline& l) {
        l.color = engine::Color{1, 1, 1, 0.08f};
        l.width = 2;
    });
    TextNode(final, "Label", "F I N A L   C A R D S", kCaption, true, engine::TextAlign::Center,
             look::TextSecondary(), 0, 24, 984, 48);
    FinalSideParts mine = FinalSide(final, "My", 248, true);
    FinalSideParts theirs = FinalSide(final, "Opponent", 736, false);
    display->myFinalText = mine.count;
    display->opponentFinalText = theirs.count;
    display->myNameText = mine.name;
    display->opponentNameText = theirs.name;
    engine::Object* versus = Node(final, "Versus");
    PlaceTopLeft(versus, 442, 150, 100, 100);
    AddImage(versus, kit::Hex("#0F1B2D"), 50);
    TextNode(versus, "Label", "VS", kCaption, true, engine::TextAlign::Center,
             look::TextSecondary(), 0, 0, 100, 100);
    // The share bar: the user's part of all the cards left, in the win colour on the track.
    engine::Object* track = Node(final, "ShareTrack");
    PlaceTopLeft(track, 56, 360, 872, 16);
    AddImage(track, kit::Hex("#213859"), 8);
    engine::Object* share = Node(track, "Share");
    Stretch(share);
    display->shareBar = AddImage(share, look::WinGreen(), 8);
    display->shareBar->fill_method = engine::FillMethod::Horizontal;
    display->shareBar->fill_amount = 0.5f;

    engine::Button* again =
        ActionButton(screen, "PlayAgainButton", "Play again", true, 48, 1508, 984, 136);
    PlaceTopLeft(again->object().find("Label"), 120, 0, 864, 136);
    AddIcon(&again->object(), "replay", look::Ink(), 316, 40, 56);
    again->on_click.add([] {
        if (GamePlayManager::ins) {
            GamePlayManager::ins->PlayAgainSinglePlayer();
        }
    });
    display->playAgainBtn = again;
    engine::Button* home = ActionButton(screen, "HomeButton", "Home", false, 48, 1676, 984, 136);
    PlaceTopLeft(home->object().find("Label"), 80, 0, 904, 136);
    AddIcon(&home->object(), "home", look::Teal(), 380, 40, 56);
    home->on_click.add([] {
        if (GamePlayManager::ins) {
            GamePlayManager::ins->OnExitGame();
        }
    });

    screen->add_with<ResultLook>([&](ResultLook& l) {
        l.confetti = fallA;
        l.confettiBack = fallB;
        l.star = star;
        l.rising = {win, lose, draw, &subtitle->object(), final, &again->object(), &home->object()};
        l.myInitials = mine.initials;
        l.opponentInitials = theirs.initials;
        l.myName = mine.name;
        l.opponentName = theirs.name;
        l.opponentRobot = theirs.robot;
        l.subtitle = subtitle;
    });
    screen->set_active(false);
    return screen;
}

engine::Object* BuildWaitingContainer(engine::Object* parent, UIManager& ui) {
    engine::Object* screen = Node(parent, "Waiting");
    Stretch(screen);
    AddImage(screen, engine::Color::white());
    kit::Gradient(screen, kit::Hex("#16304F"), kit::Hex("#0A1322"));
    auto* waiting = screen->add<WaitingPlayer>();
    ui.waitingContainer = screen;
    TextNode(screen, "Caption", "O N L I N E   D U E L", kCaption, true, engine::TextAlign::Center,
             look::TextSecondary(), 48, 300, 984, 48);
    TextNode(screen, "Title", "Waiting for your colleague", kHeading, true,
             engine::TextAlign::Center, engine::Color::white(), 48, 356, 984, 80);
    TextNode(screen, "Subtitle", "The duel starts as soon as they accept.", kBody, false,
             engine::TextAlign::Center, look::TextSecondary(), 48, 436, 984, 60);
    // The invitation's time left inside a ring, with a soft teal halo that breathes.
    engine::Object* halo = Node(screen, "Halo");
    PlaceTopLeft(halo, 300, 620, 480, 480);
    AddImage(halo, kit::Hex("#19C3B1", 0.10f), 240)->raycast_target = false;
    halo->add<Breathe>();
    engine::Object* track = Node(screen, "RingTrack");
    PlaceTopLeft(track, 380, 700, 320, 320);
    AddArt(track, "ring-track.png");
    engine::Object* ring = Node(screen, "Ring");
    PlaceTopLeft(ring, 380, 700, 320, 320);
    AddArt(ring, "ring.png")->color = look::Teal();
    waiting->timerText =
        TextNode(screen, "TimerText", "00:00", kTitle, true, engine::TextAlign::Center,
                 engine::Color::white(), 380, 800, 320, 120)
            ->get<engine::Text>();
    TextNode(screen, "TimerCaption", "invitation open", kCaption, false, engine::TextAlign::Center,
             look::TextSecondary(), 380, 900, 320, 48);
    engine::Button* back = ActionButton(screen, "BackButton", "Back", false, 48, 1676, 984, 136);
    engine::Ref<WaitingPlayer> ref(waiting);
    back->on_click.add([ref] {
        if (ref) {
            ref->OnBacButtonClicked();
        }
    });
    screen->set_active(false);
    return screen;
}

engine::Object* BuildLoadingCanvas(engine::Object* parent, UIManager& ui) {
    engine::Object* screen = Node(parent, "Loading");
    Stretch(screen);
    engine::Color dim = look::Navy();
    dim.a = 0.85f;
    AddImage(screen, dim);
    TextNode(screen, "Label", "Loading\u2026", kHeading, true, engine::TextAlign::Center,
             engine::Color::white(), 0, 900, 1080, 120);
    ui.loadingCanvas = screen;
    screen->set_active(false);
    return screen;
}

engine::Object* BuildMessageBox(engine::Engine& e) {
    engine::Object* root = e.create("MessageBox");
    Stretch(root);
    auto* box = root->add<MessageBox>();
    engine::Object* overlay = Node(root, "MsgBox");
    Stretch(overlay);
    AddImage(overlay, engine::Color{0, 0, 0, 0.6f});
    box->msgBox = overlay;
    engine::Object* panel = Node(overlay, "Box");
    panel->rect().size_delta = {936, 560};
    AddImage(panel, look::Surface(), 24);
    box->box = panel;
    box->msgTxt = TextNode(panel, "MsgText", "", kBody, false, engine::TextAlign::Center,
                           engine::Color::white(), 48, 48, 840, 280)
                      ->get<engine::Text>();
    box->okBtn = ActionButton(panel, "OkButton", "OK", true, 48, 376, 408, 136);
    box->cancelBtn = ActionButton(panel, "CancelButton", "Cancel", false, 480, 376, 408, 136);
    overlay->set_active(false);
    return root;
}

}  // namespace game
