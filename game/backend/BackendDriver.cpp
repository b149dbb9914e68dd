// The driver's backend commands: settings (the match settings as loaded), catalogue (the cards in
// order), store (the persistent keys) and requests (what was sent, never a token).
#include <nlohmann/json.hpp>

#include "engine/driver.h"
#include "engine/picture_decode.h"
#include "engine/store.h"
#include "engine/web_request.h"
#include "game/backend/AllCardsManager.h"
#include "game/backend/CatalogueLoad.h"
#include "game/backend/ClientBackend.h"
#include "game/model/GameSettings.h"
#include "game/model/ServerStatics.h"

namespace game {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Tells three cases apart, and the null test comes first so that is_placeholder sees only a real
// picture. "none" means nothing has landed yet, while "placeholder" is what PictureOf hands out
// for a download that failed, so a script can tell waiting from failure.
std::string PictureState(const CardPicture& p) {
    if (!p.picture)
        return "none";
    return engine::is_placeholder(p.picture) ? "placeholder" : "loaded";
}

void Settings(engine::Engine&, const json&, ordered_json& answer) {
    // Stands in when no GameSettings instance exists, so the answer has the same keys with or
    // without one.
    GameSettings defaults;
    const GameSettings& s = GameSettings::ins ? *GameSettings::ins : defaults;
    answer["settings"] = ordered_json{{"PlayerRoomWaitTime", s.PlayerRoomWaitTime},
                                      {"cardMoveAnimationSpeed", s.cardMoveAnimationSpeed},
                                      {"pauseAfterResult", s.pauseAfterResult},
                                      {"gameTimer", s.gameTimer},
                                      {"roundTimer", s.roundTimer},
                                      {"clasicWinScore", s.clasicWinScore},
                                      {"miniWinScore", s.miniWinScore},
                                      {"classicCardCount", s.classicCardCount},
                                      {"miniCardCount", s.miniCardCount}};
}

void Catalogue(engine::Engine&, const json&, ordered_json& answer) {
    // Made an array up front, so a missing manager or an empty catalogue answers with an empty
    // list rather than null.
    ordered_json cards = ordered_json::array();
    if (AllCardsManager* m = AllCardsManager::instance)
        for (const CardPtr& c : m->allCards)
            cards.push_back({{"id", c->CARD_ID},
                             {"name", c->CARD_NAME},
                             {"logo", PictureState(c->CARD_LOGO)},
                             {"picture", PictureState(c->CARD_SPRITE)}});
    answer["cards"] = std::move(cards);
    // Empty text when the overlay's progress line is missing or hidden, as it is once the load has
    // finished.
    answer["progress"] = PictureProgressText();
}

void Store(engine::Engine&, const json&, ordered_json& answer) {
    // The store holds exactly these keys; each is listed with its kind when it is present.
    struct Key {
        const std::string& name;
        // Picks the getter below: get_text when true, get_int when false. It must match how the
        // key was written.
        bool text;
    };
    static const std::string authorization = "Authorization";
    const Key keys[] = {{ServerStatics::USER_DATA, true},
                        {ServerStatics::GUEST, false},
                        {ServerStatics::DISCLAIMER, false},
                        {authorization, true}};
    // An explicit object, so a store with none of the keys answers {} and not null.
    ordered_json values = ordered_json::object();
    for (const Key& k : keys) {
        // Absent keys are left out altogether, so a stored 0 or empty text stays distinct from a
        // key that was not set.
        if (!engine::store().has_key(k.name))
            continue;
        if (k.text)
            values[k.name] = engine::store().get_text(k.name);
        else
            values[k.name] = engine::store().get_int(k.name);
    }
    answer["store"] = std::move(values);
}

void Requests(engine::Engine&, const json&, ordered_json& answer) {
    ordered_json list = ordered_json::array();
    // The client is looked up at each call; without one the answer is an empty list.
    if (engine::WebClient* web = engine::WebClient::current()) {
        for (const engine::SentRequest& r : web->journal()) {
            // Fields go out as [name, value] pairs rather than as an object, which keeps their
            // order and any name that repeats.
            ordered_json fields = ordered_json::array();
            for (const auto& [name, value] : r.fields)
                fields.push_back(ordered_json::array({name, value}));
            // Becomes true when one of the header names is exactly "Authorization", case included.
            // Only names are looked at here, so the answer says that the header was sent without
            // giving its value.
            bool token = false;
            for (const std::string& h : r.header_names)
                token = token || h == "Authorization";
            list.push_back({{"kind", r.label},
                            {"method", r.method},
                            {"url", r.url},
                            {"fields", std::move(fields)},
                            {"token", token}});
        }
    }
    answer["requests"] = std::move(list);
}

}  // namespace

// StartBackend calls this once its settings and addresses have passed, so a start that fails there
// registers none of the four. The names given here are what a driver script has to send.
void RegisterBackendDriverCommands() {
    engine::register_driver_command("settings", Settings);
    engine::register_driver_command("catalogue", Catalogue);
    engine::register_driver_command("store", Store);
    engine::register_driver_command("requests", Requests);
}

}  // namespace game
