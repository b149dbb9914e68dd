// The result screen's builder.
#include "game/scenes/ResultScreen.h"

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
#include "game/shell/TypeScale.h"
#include "game/shell/UIManager.h"

namespace game {

namespace {

using namespace kit::plain;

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
    kit::Panel(halo, soft, 300);
    engine::Object* ring = Node(panel, "Medal");
    PlaceTopLeft(ring, 390, 390, 300, 300);
    kit::Panel(ring, color, 150);
    kit::SoftShadow(ring, 40, 14, 0.4f);
    engine::Object* inner = Node(ring, "Inner");
    PlaceTopLeft(inner, 22, 22, 256, 256);
    kit::Panel(inner, look::Navy(), 128);
    engine::Object* back = Node(inner, "CardBack");
    PlaceTopLeft(back, 62, 56, 96, 132);
    kit::Panel(back, look::Gold(), 16);
    engine::Object* front = Node(inner, "CardFront");
    PlaceTopLeft(front, 100, 70, 96, 132);
    kit::Panel(front, look::Teal(), 16);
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
    kit::Panel(disc, user ? look::Teal() : look::Track(), 52);
    if (user)
        disc->add_with<engine::Shadow>([](engine::Shadow& sh) {
            sh.color = look::Teal(0.45f);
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
    kit::Panel(screen, engine::Color::white());
    kit::Gradient(screen, look::NavyLift(), look::NavyDeep());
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
        Headline(win, "WinText", "YOU WIN!", look::Gold(), look::GoldDeep(), &winShadow);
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
    Headline(lose, "LoseText", "YOU LOSE", look::LossRed(), look::LossShade());
    display->losePanel = lose;

    engine::Object* draw = Node(screen, "DrawPanel");
    Stretch(draw);
    Medallion(draw, look::DrawAmber());
    Headline(draw, "DrawText", "DRAW", look::DrawAmber(), look::DrawShade());
    display->drawPanel = draw;

    engine::Text* subtitle =
        TextNode(screen, "Subtitle", "", kBody + 2, false, engine::TextAlign::Center,
                 look::TextSecondary(), 48, 936, 984, 64)
            ->get<engine::Text>();

    engine::Object* final = Node(screen, "FinalCards");
    PlaceTopLeft(final, 48, 1028, 984, 404);
    kit::Panel(final, look::Surface(), 24);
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
    kit::Panel(versus, look::Navy(), 50);
    TextNode(versus, "Label", "VS", kCaption, true, engine::TextAlign::Center,
             look::TextSecondary(), 0, 0, 100, 100);
    // The share bar: the user's part of all the cards left, in the win colour on the track.
    engine::Object* track = Node(final, "ShareTrack");
    PlaceTopLeft(track, 56, 360, 872, 16);
    kit::Panel(track, look::Track(), 8);
    engine::Object* share = Node(track, "Share");
    Stretch(share);
    display->shareBar = kit::Panel(share, look::WinGreen(), 8);
    display->shareBar->fill_method = engine::FillMethod::Horizontal;
    display->shareBar->fill_amount = 0.5f;

    engine::Button* again =
        kit::Button(screen, "PlayAgainButton", "Play again", true, 48, 1508, 984, 136);
    PlaceTopLeft(again->object().find("Label"), 120, 0, 864, 136);
    AddIcon(&again->object(), "replay", look::Ink(), 316, 40, 56);
    again->on_click.add([] {
        if (GamePlayManager::ins) {
            GamePlayManager::ins->PlayAgainSinglePlayer();
        }
    });
    display->playAgainBtn = again;
    engine::Button* home = kit::Button(screen, "HomeButton", "Home", false, 48, 1676, 984, 136);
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

}  // namespace game
