// The card face's buttons and colours, the gallery visibility check, the stack's last slot and
// the turn marking.
#include "game/scenes/CardFace.h"
#include "match_fixture.h"

namespace game::testing {
namespace {

using CardFace = MatchTest;

// Cards and player stacks are tested on the headless menu scene of MatchTest. Some tests
// instantiate the card template directly; others deal fixed hands with StartSolo and reach the
// cards through me and cpu. Where an animation or a per-frame check does the work, frames must run
// between the change and the expectation, while calls that act at once are read straight away.
TEST_F(CardFace, ADisabledCardIgnoresClicksAndAnEnabledOneReportsEachIndex) {
    engine::Object* view = eng.instantiate(CardTemplate(), ui->mainContainer.get());
    auto* card = view->get<CardDataElement>();
    card->InitCardData(AllCardsManager::instance->GetCardById(21));
    // The face splits 7.5 at its point into 7h 5', while the field keeps the plain number.
    EXPECT_EQ(card->chargeTime->text(), "7h 5'");
    EXPECT_EQ(card->Field(2)->value, "7.5");
    std::vector<int> clicks;
    card->OnCardClicked.add([&](int i) { clicks.push_back(i); });
    card->cardsFields[1]->press();
    // A freshly instantiated card starts disabled, so this press reports nothing.
    EXPECT_TRUE(clicks.empty());
    card->EnableCard();
    for (int i = 0; i < kAttributeCount; ++i) {
        card->cardsFields[static_cast<std::size_t>(i)]->press();
    }
    // Each button has to report its own index; handlers sharing one loop variable would repeat a
    // single number.
    EXPECT_EQ(clicks, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    card->DisableCard();
    card->cardsFields[3]->press();
    EXPECT_EQ(clicks.size(), 6u);

    card->SetWinLoseColor(RoundResult::DRAW, 3);
    for (int i = 0; i < kAttributeCount; ++i) {
        engine::Color c =
            card->cardsFields[static_cast<std::size_t>(i)]->object().get<engine::Image>()->color;
        EXPECT_EQ(c, i == 3 ? card->drawColor : engine::Color::white()) << i;
    }
    card->SetDefaultColors();
    EXPECT_EQ(card->cardsFields[3]->object().get<engine::Image>()->color, engine::Color::white());
}

TEST_F(CardFace, AGalleryCardOutOfTheVisibleAreaSwitchesItsContentOff) {
    engine::Object* area = eng.create("Viewport", ui->mainContainer.get());
    PlaceTopLeft(area, 0, 0, 1080, 600);
    engine::Object* view = eng.instantiate(CardTemplate(), area);
    auto* card = view->get<CardDataElement>();
    card->viewport = area;
    view->rect().scale = 0.25f;  // 246 x 265 on the canvas, centred in the area
    eng.run_frame(1.0 / 60);
    EXPECT_TRUE(card->objectToDisable->active_self());
    // The area is 600 high, so its top edge lies 300 above the centre. With a half height of
    // 132.5, a card centred at 433.5 has its lower edge at 301, just outside.
    view->set_anchored_position({0, 300 + 132.5f + 1});  // wholly above the area's top
    eng.run_frame(1.0 / 60);
    EXPECT_FALSE(card->objectToDisable->active_self());
    // Centred at 430.5, the lower edge is at 298. Only the content was switched off, so the card
    // still runs its check and can switch it on again.
    view->set_anchored_position({0, 300 + 132.5f - 2});  // two units still inside
    eng.run_frame(1.0 / 60);
    EXPECT_TRUE(card->objectToDisable->active_self());
}

TEST_F(CardFace, TheLastSlotFollowsTheHandSize) {
    StartSolo({1}, {11});
    // In a hand of one the last slot is also the top slot, hence no offset and full scale.
    EXPECT_FLOAT_EQ(me->GetLastYAnchor(), 0);
    EXPECT_FLOAT_EQ(me->GetLastScale(), 1);
    CardDataElement* only = me->GetTopCard();
    me->BackCardOrDraw(nullptr);
    Frames(0.7);
    EXPECT_EQ(me->GetTopCard(), only) << "a hand of one keeps its card on top";
    EXPECT_FLOAT_EQ(only->object().scale(), 1);

    // A captured card enters behind the whole stack, covered, at the last slot of its new size.
    CardDataElement* captured = cpu->GetTopCard();
    // The pointer is taken before the removal, which only takes the card off the list; the view
    // lives on and moves to the other player.
    cpu->RemoveMyTopCardInList();
    me->WinCard(captured, nullptr);
    // Hands are ordered bottom to top, so front() is the lowest card, and sibling index 0 draws it
    // behind the rest.
    EXPECT_EQ(me->playerCardsElement.front().get(), captured);
    EXPECT_EQ(captured->object().parent(), me->cardParent.get());
    EXPECT_EQ(captured->object().sibling_index(), 0);
    // With two cards the last slot is the second one: scale 0.95, offset 45. No frame has run, so
    // WinCard placed the card itself.
    EXPECT_FLOAT_EQ(captured->object().scale(), 0.95f);
    EXPECT_EQ(captured->object().local_position(), (engine::Vec2{0, 45}));
    EXPECT_FLOAT_EQ(captured->cardCover->color.a, 1);
}

TEST_F(CardFace, TheTurnMarkingPulsesAndStopsAtItsRestingState) {
    StartSolo({1, 2}, {11, 12});
    ASSERT_TRUE(me->seqAnim.has_value());
    // StartSolo gives the user the first turn, so only that side is marked.
    EXPECT_FALSE(cpu->seqAnim.has_value());
    Frames(0.3);
    EXPECT_EQ(me->playerName->color, engine::Color::rgba8(0xEE, 0x5B, 0x2B));
    EXPECT_GT(me->playerCard->object().scale(), 1.0f);
    me->StopTurnAnimation();
    EXPECT_FALSE(me->seqAnim.has_value());
    EXPECT_FLOAT_EQ(me->playerCard->object().scale(), 1);
    // The scale is back at once, but the colour needs this time to fade. The frames also show that
    // no leftover pulse moves the scale again.
    Frames(0.2);
    EXPECT_EQ(me->playerName->color, engine::Color::black());
    EXPECT_FLOAT_EQ(me->playerCard->object().scale(), 1);
}

}  // namespace
}  // namespace game::testing
