// The match table's look that follows the match as it runs: the plates' short names and initials,
// the opponent's values kept as dots until a round reveals them, the "Time's up" notice, and the
// result screen's entrance, falling confetti and players.
#pragma once

#include <string>
#include <vector>

#include "engine/multicast.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "game/model/PlayerNames.h"

namespace game {

class Player;

// On a plate: shows the side's name short and bold, and its initials in the avatar disc. The
// opponent's plate shows the computer's robot on navy in a solo match, and a colleague's initials
// on teal online, as the invite list and the result screen do. The side's own name text stays
// hidden, so its turn tint does not show; the turn is the teal ring.
class PlateLook : public engine::Behaviour {
  public:
    engine::Ref<Player> player;
    engine::Ref<engine::Text> shortName;
    engine::Ref<engine::Text> initials;
    engine::Ref<engine::Image> disc;
    engine::ObjectRef robot;
    bool opponent = false;
    engine::Color personColor, computerColor;
    void on_update() override;

  private:
    std::string shown_ = "\x01";
    int computerShown_ = -1;
};

// On a side's card container: how the cards in it look, set by the table that builds the side.
// A card follows the stack it stands in, whatever the container is called.
class StackLook : public engine::Behaviour {
  public:
    // The opponent's stack: its cards' values read as dots until a round reveals them.
    bool hidesValues = false;
    // The user's stack, dealt in from above: a card still flying in shows its back.
    bool dealtFromAbove = false;
};

// On a card view: while the card stands in a stack that hides values (StackLook) its values read
// as dots, except the row a round has marked with its result.
class ValueDots : public engine::Behaviour {
  public:
    void on_update() override;

  private:
    std::vector<int> state_;  // per row: -1 not yet set, 0 showing the value, 1 showing dots
};

// On a card view: a card flying in with the deal (well above its slots) shows its back, so the
// deal is a stack of backs landing one on another rather than faces crossing each other; the
// first layout of the hand then reveals the top card as before.
class DealCover : public engine::Behaviour {
  public:
    float aboveSlots = 200;
    void on_update() override;
};

// Grows and shrinks its object a little, about once a second, while it is shown.
class Breathe : public engine::Behaviour {
  public:
    float scale = 1.08f;
    float seconds = 1.0f;
    void on_enable() override;
    void on_disable() override;
};

// On the match table: a short "Time's up" over the table when a round's time runs out. It gives
// way to the round pop-up, which shows in the same place, as soon as the next pick is made.
class TimeUpNotice : public engine::Behaviour {
  public:
    engine::ObjectRef banner;
    engine::ObjectRef givesWayTo;
    float seconds = 2.4f;
    void on_create() override;
    void on_update() override;
    void on_destroy() override;

  private:
    engine::CallbackId subscription_ = 0;
};

// On the win panel: draws the win line the match sets (the headline, then online the score after a
// line break) as the big headline over a score line of its own; at the headline's size the score
// would run past both edges of the screen. The headline rises a little to make room for it.
class WinLine : public engine::Behaviour {
  public:
    engine::Ref<engine::Text> source, headline, headlineShadow, score;
    float headlineTop = 760, headlineTopWithScore = 700, shadowDrop = 8;
    void on_update() override;

  private:
    std::string shown_ = "\x01";
};

// On the result screen: the entrance (the headline and the panel rise and fade in, the star
// grows), the confetti falling on a win, and both players' names and initials.
class ResultLook : public engine::Behaviour {
  public:
    engine::ObjectRef confetti, confettiBack;
    std::vector<engine::ObjectRef> rising;
    engine::ObjectRef star;
    engine::Ref<engine::Text> myInitials, opponentInitials, myName, opponentName, myCount,
        opponentCount, subtitle;
    engine::ObjectRef opponentRobot;
    void on_enable() override;
    void on_update() override;

  private:
    float fall_ = 0;
};

}  // namespace game
