// The match table's look while a match runs, and the result screen's motion.
#include "game/scenes/TableLook.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/engine.h"
#include "engine/tween.h"
#include "game/core/CardRules.h"
#include "game/match/CardDataElement.h"
#include "game/match/CardField.h"
#include "game/match/GamePlayManager.h"
#include "game/match/Player.h"
#include "game/match/TimerManager.h"
#include "game/match/WinLoseDisplay.h"
#include "game/model/CardData.h"
#include "game/model/PlayerNames.h"
#include "game/shell/AudioManager.h"
#include "game/shell/Palette.h"

namespace game {

void PlateLook::on_update() {
    Player* p = player.get();
    if (!p)
        return;
    GamePlayManager* gm = GamePlayManager::ins;
    const bool computer = opponent && (!gm || !gm->isMultiplayer());
    const std::string& full =
        p->playerNameValue.empty() && p->playerName ? p->playerName->text() : p->playerNameValue;
    if (full == shown_ && static_cast<int>(computer) == computerShown_)
        return;
    shown_ = full;
    computerShown_ = computer;
    if (engine::Text* t = shortName.get())
        t->set_text(computer && full.empty() ? "Computer" : PlateName(full));
    if (engine::Text* t = initials.get()) {
        t->set_text(Initials(full));
        t->object().set_active(!computer);
    }
    if (engine::Object* o = robot.get())
        o->set_active(computer);
    if (engine::Image* d = disc.get())
        d->color = computer ? computerColor : personColor;
}

void ValueDots::on_update() {
    auto* card = object().get<CardDataElement>();
    if (!card)
        return;
    engine::Object* parent = object().parent();
    const StackLook* stack = parent ? parent->get<StackLook>() : nullptr;
    const bool inHiddenStack = stack && stack->hidesValues;
    state_.resize(card->cardsFields.size(), -1);
    for (std::size_t i = 0; i < card->cardsFields.size(); ++i) {
        engine::Button* row = card->cardsFields[i].get();
        if (!row)
            continue;
        engine::Object* tag = row->object().find("Tag");
        engine::Object* valueObject = row->object().find("Value");
        auto* value = valueObject ? valueObject->get<engine::Text>() : nullptr;
        if (!value)
            continue;
        // A row marked with the round's result shows its value: the reveal. The value's text
        // itself stays as the card set it (the round reads it); it is only made invisible, with
        // the dots drawn in its place.
        const bool hidden = inHiddenStack && !(tag && tag->active_self());
        if (hidden)
            value->color.a = 0;
        const int want = hidden ? 1 : 0;
        if (want == state_[i])
            continue;
        if (!hidden && state_[i] == 1)
            value->color.a = 1;
        state_[i] = want;
        engine::Object* dots = row->object().find("Dots");
        if (!dots && hidden) {
            dots = engine().create("Dots", &row->object());
            dots->rect() = valueObject->rect();
            auto* t = dots->add<engine::Text>();
            t->set_text("\u2022\u2022\u2022");
            t->font_size = value->font_size;
            t->bold = true;
            t->align = engine::TextAlign::Right;
            t->color = look::Dots();
        }
        if (dots)
            dots->set_active(hidden);
    }
}

void DealCover::on_update() {
    engine::Object* parent = object().parent();
    const StackLook* stack = parent ? parent->get<StackLook>() : nullptr;
    if (!stack || !stack->dealtFromAbove || object().rect().anchored_position.y <= aboveSlots)
        return;
    if (auto* card = object().get<CardDataElement>())
        if (engine::Image* cover = card->cardCover.get())
            cover->color.a = 1;
}

// Starts from scale 1 so that the pulse swings between 1 and the configured scale, also after an
// earlier run was cut off midway.
void Breathe::on_enable() {
    object().set_scale(1);
    engine::tween::scale(&object(), scale, seconds)
        .ease(engine::Ease::InOutSine)
        .loops(-1, engine::LoopType::Yoyo);
}

// The pulse loops without end, so it has to be killed here.
void Breathe::on_disable() {
    engine::tween::kill_target(&object());
}

void TimeUpNotice::on_create() {
    engine::Ref<TimeUpNotice> self(this);
    subscription_ = TimerManager::OnTimeFinished.add([self] {
        TimeUpNotice* me = self.get();
        engine::Object* b = me ? me->banner.get() : nullptr;
        if (!b || !me->object().active_in_hierarchy())
            return;
        b->set_active(true);
        AudioManager::PlaySound("TimeUp");
        b->set_scale(0.8f);
        engine::tween::kill_target(b);
        engine::tween::scale(b, 1, 0.2f).ease(engine::Ease::OutBack);
        engine::ObjectRef ref = b;
        me->call_after(me->seconds, [ref] {
            if (engine::Object* o = ref.get())
                o->set_active(false);
        });
    });
}

void TimeUpNotice::on_update() {
    engine::Object* b = banner.get();
    engine::Object* other = givesWayTo.get();
    if (b && other && b->active_self() && other->active_self())
        b->set_active(false);
}

// The event is static and outlives this component, so the subscription must be removed.
void TimeUpNotice::on_destroy() {
    TimerManager::OnTimeFinished.remove(subscription_);
}

void WinLine::on_update() {
    engine::Text* from = source.get();
    if (!from || from->text() == shown_)
        return;
    shown_ = from->text();
    const std::size_t cut = shown_.find('\n');
    auto trim = [](std::string s) {
        const std::size_t first = s.find_first_not_of(" \t");
        const std::size_t last = s.find_last_not_of(" \t");
        return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
    };
    const std::string head = trim(shown_.substr(0, cut));
    const std::string rest =
        cut == std::string::npos ? std::string() : trim(shown_.substr(cut + 1));
    const float top = rest.empty() ? headlineTop : headlineTopWithScore;
    for (engine::Text* t : {headline.get(), headlineShadow.get()}) {
        if (!t)
            continue;
        t->set_text(head);
        engine::Object& o = t->object();
        const float drop = t == headlineShadow.get() ? shadowDrop : 0;
        o.set_anchored_position(
            {o.rect().anchored_position.x, -(top + drop) - o.rect().size_delta.y / 2});
    }
    if (engine::Text* t = score.get()) {
        t->set_text(rest);
        t->object().set_active(!rest.empty());
    }
}

void ResultLook::on_enable() {
    fall_ = 0;
    AudioManager::PlaySound("MatchEnd");
    // The entrance: each block rises 60 units into place and fades in, one after the other.
    float delay = 0;
    for (const engine::ObjectRef& ref : rising) {
        engine::Object* o = ref.get();
        if (!o)
            continue;
        auto* group = o->get<engine::OpacityGroup>();
        if (!group)
            group = o->add<engine::OpacityGroup>();
        group->alpha = 0;
        const engine::Vec2 home = o->rect().anchored_position;
        o->set_anchored_position({home.x, home.y - 60});
        engine::tween::anchored_position(o, home, 0.45f).delay(delay).ease(engine::Ease::OutCubic);
        engine::tween::opacity(o, 1, 0.35f).delay(delay);
        delay += 0.12f;
    }
    if (engine::Object* s = star.get()) {
        s->set_scale(0.2f);
        engine::tween::scale(s, 1, 0.6f).ease(engine::Ease::OutBack);
    }
    GamePlayManager* gm = GamePlayManager::ins;
    Player* me = gm ? gm->myPlayer.get() : nullptr;
    Player* them = gm ? gm->opponentPlayer.get() : nullptr;
    const bool computer = !gm || !gm->isMultiplayer();
    auto fill = [](Player* p, const engine::Ref<engine::Text>& initials,
                   const engine::Ref<engine::Text>& name, const engine::Ref<engine::Text>& count,
                   const std::string& fallback) {
        const std::string full = p ? p->playerNameValue : std::string();
        if (engine::Text* t = initials.get())
            t->set_text(Initials(full.empty() ? fallback : full));
        if (engine::Text* t = name.get())
            t->set_text(full.empty() ? fallback : PlateName(full));
        if (engine::Text* t = count.get())
            t->set_text(p ? std::to_string(p->playerCardLeft) : "0");
    };
    fill(me, myInitials, myName, myCount, "Player");
    fill(them, opponentInitials, opponentName, opponentCount, computer ? "Computer" : "Opponent");
    if (engine::Object* robot = opponentRobot.get())
        robot->set_active(computer);
    if (engine::Text* t = opponentInitials.get())
        t->object().set_active(!computer);
    if (engine::Text* t = subtitle.get()) {
        const auto* display = object().get<WinLoseDisplay>();
        const int result = display ? display->gameResult : 1;
        const std::string who = computer ? "the computer" : "your colleague";
        std::string line = result == 1   ? "You beat " + who
                           : result == 0 ? (computer ? "The computer" : "Your colleague") +
                                               std::string(" took the deck this time")
                                         : "Honours even with " + who;
        // A match the game time ended says so: the counts decided it, not an empty hand.
        if (gm && gm->endReason == "time") {
            line[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
            line = "Time's up: " + line;
        }
        t->set_text(line);
    }
}

void ResultLook::on_update() {
    // The confetti falls: two copies of the same layer stacked, moving down and wrapping, so
    // it never runs out.
    engine::Object* a = confetti.get();
    engine::Object* b = confettiBack.get();
    if (!a || !a->active_in_hierarchy())
        return;
    // Scaled by frame time, so the fall is 90 units per second at any frame rate.
    fall_ += static_cast<float>(engine().delta_time()) * 90.0f;
    const float height = a->rect().size_delta.y;
    const float y = std::fmod(fall_, height);
    // The copies stay exactly one height apart. With a height of 1000 and fall_ at 1250, y is 250,
    // which puts this layer at -750 and the other at 250; when y wraps to 0 they are back at -500
    // and 500, and the jump doesn't show because the layers are alike.
    a->set_anchored_position({a->rect().anchored_position.x, -height / 2 - y});
    if (b)
        b->set_anchored_position({b->rect().anchored_position.x, height / 2 - y});
}

}  // namespace game
