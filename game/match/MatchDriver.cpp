// The automation driver's match commands: state, pick, SetGame and SetGameType.
#include <nlohmann/json.hpp>

#include "engine/driver.h"
#include "engine/engine.h"
#include "game/match/CardDataElement.h"
#include "game/match/GamePlayManager.h"
#include "game/match/MatchDriver.h"
#include "game/match/MatchState.h"
#include "game/match/Player.h"

namespace game {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Reads "value" as a number or as an enumerator's name.
template <typename Enum>
std::optional<int> EnumValue(const json& command, std::optional<Enum> (*parse)(std::string_view)) {
    // A missing value, an unknown name or another JSON type, such as 1.5 or true, gives nullopt,
    // which the callers report as a failure.
    auto it = command.find("value");
    if (it == command.end()) {
        return std::nullopt;
    }
    // A number is returned without a range check; each caller tests the range itself.
    if (it->is_number_integer()) {
        return it->get<int>();
    }
    if (it->is_string()) {
        if (auto e = parse(it->get<std::string>())) {
            return static_cast<int>(*e);
        }
    }
    return std::nullopt;
}

// On null the failure is already written to the answer, so a caller only has to return.
GamePlayManager* Controller(ordered_json& answer) {
    if (!GamePlayManager::ins) {
        engine::driver_fail(answer, "no match controller: load the menu scene first");
    }
    return GamePlayManager::ins;
}

void CmdState(engine::Engine&, const json&, ordered_json& answer) {
    WriteMatchState(answer);
}

// Presses the attribute button of the user's top card as a user would.
void CmdPick(engine::Engine&, const json& command, ordered_json& answer) {
    GamePlayManager* gm = Controller(answer);
    if (!gm) {
        return;
    }
    auto it = command.find("index");
    // The order matters: the value is read as an int only after it is known to be present and an
    // integer. The bounds also make it a valid position in cardsFields below.
    if (it == command.end() || !it->is_number_integer() || it->get<int>() < 0 ||
        it->get<int>() >= kAttributeCount) {
        return engine::driver_fail(answer, "pick needs \"index\": an attribute index from 0 to 5");
    }
    Player* me = gm->myPlayer.get();
    // A missing player and an empty hand both end as a null card and give the same failure.
    CardDataElement* top = me ? me->GetTopCard() : nullptr;
    if (!top) {
        return engine::driver_fail(answer, "the user has no card");
    }
    // Tested before the press so that a pick out of turn gets its own message rather than the
    // general button failure.
    if (!top->isActive) {
        return engine::driver_fail(answer,
                                   "the user's top card is not pickable now (not the user's turn)");
    }
    int index = it->get<int>();
    engine::Button* button = top->cardsFields[static_cast<std::size_t>(index)].get();
    // Going through the button keeps its own refusal in force; the attribute is written to the
    // answer only when the press was taken.
    if (!button || !button->press()) {
        return engine::driver_fail(answer, "the attribute button cannot be pressed");
    }
    answer["attribute"] = index;
}

void CmdSetGame(engine::Engine&, const json& command, ordered_json& answer) {
    GamePlayManager* gm = Controller(answer);
    if (!gm) {
        return;
    }
    std::optional<int> value = EnumValue<GAME>(command, ParseGame);
    // Names and numbers meet the same test here, so 0 or 5 is refused before SetGame sees it.
    if (!value || *value < 1 || *value > 4) {
        return engine::driver_fail(
            answer,
            "SetGame needs \"value\": 1 to 4 or SOLO_PLAY, DEALERSHIP, BRAND, "
            "VARNHOLT");
    }
    gm->SetGame(*value);
    // The answer reads the controller's field rather than echoing the request, so it shows the
    // value in force after the call.
    answer["game"] = ToString(gm->game);
}

void CmdSetGameType(engine::Engine&, const json& command, ordered_json& answer) {
    GamePlayManager* gm = Controller(answer);
    if (!gm) {
        return;
    }
    std::optional<int> value = EnumValue<GAME_TYPE>(command, ParseGameType);
    // As in CmdSetGame, this catches plain numbers outside the enumeration, such as 2.
    if (!value || *value < 0 || *value > 1) {
        return engine::driver_fail(answer, "SetGameType needs \"value\": 0, 1, CLASSIC or MINI");
    }
    gm->SetGameType(*value);
    // Read back from the controller, like the game in CmdSetGame.
    answer["game_type"] = ToString(gm->game_type);
}

}  // namespace

// The strings are the command names that the driver matches, so renaming one breaks existing
// scripts.
void RegisterMatchDriverCommands() {
    engine::register_driver_command("state", CmdState);
    engine::register_driver_command("pick", CmdPick);
    engine::register_driver_command("SetGame", CmdSetGame);
    engine::register_driver_command("SetGameType", CmdSetGameType);
}

}  // namespace game
