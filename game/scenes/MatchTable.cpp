// Builders of the match table and its screens on the portrait reference canvas.
#include "game/scenes/MatchTable.h"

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
#include "game/scenes/CardFace.h"
#include "game/scenes/TableLook.h"
#include "game/shell/Icons.h"
#include "game/shell/LookKit.h"
#include "game/shell/MessageBox.h"
#include "game/shell/Palette.h"
#include "game/shell/TypeScale.h"
#include "game/shell/UIManager.h"

namespace game {

namespace {

using namespace kit::plain;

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
    player.playerCard = kit::Panel(glow, engine::Color::white());
    player.playerCard->picture = player.overlayCard_Inactive;
    player.playerCard->raycast_target = false;
    engine::Object* face = Node(plate, "Plate");
    Stretch(face);
    kit::Panel(face, look::Plate(), 48);
    kit::SoftShadow(face, 24, 8, 0.3f);
    // The avatar: the side's initials on teal, or the computer's robot on navy (PlateLook picks
    // which once the match is known).
    engine::Object* avatar = Node(plate, "Avatar");
    PlaceTopLeft(avatar, 12, 12, 72, 72);
    engine::Image* disc = kit::Panel(avatar, opponent ? look::Ink() : look::Teal(), 36);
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
    kit::Panel(chip, look::Ink(), 32);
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

engine::Object* BuildGamePlayContainer(engine::Object* parent, UIManager& ui,
                                       engine::Object* managers) {
    engine::Object* screen = Node(parent, "GamePlay");
    Stretch(screen);
    kit::Panel(screen, engine::Color::white());
    kit::Gradient(screen, look::NavyLift(), look::NavyDeep());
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
    opponent->cardParent->add<StackLook>()->hidesValues = true;
    BuildPlate(opponentSide, "OpponentPlate", *opponent, 476, 40, true);

    engine::Button* leave = kit::Button(screen, "LeaveButton", "", false, 928, 40, 104, 104);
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
    kit::Panel(pop, engine::Color::white(), 24);
    ui.roundPopUP = pop;
    ui.roundPopUPText = TextNode(pop, "RoundPopUpText", "", kHeading, false,
                                 engine::TextAlign::TopLeft, look::Ink(), 36, 34, 500, 170)
                            ->get<engine::Text>();
    engine::Object* ribbon = Node(pop, "Ribbon");
    PlaceTopLeft(ribbon, -16, 236, 588, 72);
    kit::Panel(ribbon, look::Gold(), 8);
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
    kit::Panel(timers, look::Surface(), 24);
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
    me->cardParent->add<StackLook>()->dealtFromAbove = true;
    BuildPlate(mySide, "MyPlate", *me, 48, 1784, false);
    engine::Object* turn = Node(mySide, "YourTurn");
    PlaceTopLeft(turn, 748, 1784, 284, 96);
    engine::Object* dot = Node(turn, "Dot");
    PlaceTopLeft(dot, 0, 34, 28, 28);
    kit::Panel(dot, look::Teal(), 14);
    dot->add_with<engine::Shadow>([](engine::Shadow& s) {
        s.color = look::Teal(0.6f);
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
    kit::Panel(timeUp, look::LossRed(), 24);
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

engine::Object* BuildWaitingContainer(engine::Object* parent, UIManager& ui) {
    engine::Object* screen = Node(parent, "Waiting");
    Stretch(screen);
    kit::Panel(screen, engine::Color::white());
    kit::Gradient(screen, look::NavyLift(), look::NavyDeep());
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
    kit::Panel(halo, look::Teal(0.10f), 240)->raycast_target = false;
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
    engine::Button* back = kit::Button(screen, "BackButton", "Back", false, 48, 1676, 984, 136);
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
    kit::Panel(screen, dim);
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
    kit::Panel(overlay, engine::Color{0, 0, 0, 0.6f});
    box->msgBox = overlay;
    engine::Object* panel = Node(overlay, "Box");
    panel->rect().size_delta = {936, 560};
    kit::Panel(panel, look::Surface(), 24);
    box->box = panel;
    box->msgTxt = TextNode(panel, "MsgText", "", kBody, false, engine::TextAlign::Center,
                           engine::Color::white(), 48, 48, 840, 280)
                      ->get<engine::Text>();
    box->okBtn = kit::Button(panel, "OkButton", "OK", true, 48, 376, 408, 136);
    box->cancelBtn = kit::Button(panel, "CancelButton", "Cancel", false, 480, 376, 408, 136);
    overlay->set_active(false);
    return root;
}

}  // namespace game
