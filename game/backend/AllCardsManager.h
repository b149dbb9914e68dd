// The card catalogue: every card of the game, filled from the card-list reply.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/multicast.h"
#include "engine/object.h"
#include "game/backend/AllCardData.h"
#include "game/backend/ExtendedBehavior.h"
#include "game/model/CardData.h"

namespace game {

class GameSettings;

class AllCardsManager : public ExtendedBehavior {
  public:
    static AllCardsManager* instance;

    // The template of one card face; set with the scene.
    engine::Template cardTemplate;
    // Shows a card on a face made from cardTemplate inside the gallery's viewport; the card view
    // belongs to the match, above this layer, so the scene that sets the template sets this too.
    std::function<void(engine::Object& face, const CardPtr& card, engine::Object* viewport)>
        ShowCardOnFace;
    // Shows again the pictures of the card a face shows already (they came in since).
    std::function<void(engine::Object& face)> ShowPicturesOnFace;

    // The catalogue, newest cards first. The deal replaces it by a shuffled copy of itself.
    std::vector<CardPtr> allCards;
    // The logo and car-picture addresses of the cards added by the latest load, in the order of
    // those cards at the front of allCards.
    std::vector<std::string> logos;
    std::vector<std::string> cars;

    // The first card with that identifier, or none.
    CardPtr GetCardById(std::int32_t cardId) const;

    // Takes a card-list reply: overwrites the match settings from its global settings (also when
    // the reply failed), then adds every card not yet held, each in front of the others. Returns
    // the reply's success flag; a failed reply logs "Failed GetAllCard" and adds nothing.
    bool OnAllCardDataLoaded(const AllCardData& reply, GameSettings& settings);

    // Reads a card-list reply from a file, as the --catalogue flag does. Returns false with a
    // message in *error when the file cannot be read or the reply failed.
    bool LoadFromFile(const std::string& path, GameSettings& settings, std::string* error);

    // Loads the catalogue: hides the main screen and shows the loading indicator until the cards
    // are in. The card-list request is the backend client's (RequestCardList); without one the
    // catalogue keeps what it holds (from --catalogue) and the load completes at once.
    void LoadAllCard();
    static std::function<void(AllCardsManager&)> RequestCardList;
    // The end of a load: the main screen shows and the loading indicator hides.
    void OnCardsReady();

    // Raised to rebuild the grid; the catalogue subscribes AllCardsTab when it registers.
    static engine::Multicast<> OnCardsLoaded;
    // The gallery grid: exactly one face per card of allCards, in catalogue order, under
    // UIManager.allCardsParent, two faces a row of 533 units.
    void AllCardsTab();
    // Makes the faces the next AllCardsTab will need ahead of it, hidden, each showing its card
    // but for the pictures, while the pictures are still on their way and the frames have time;
    // AllCardsTab then only shows them with their pictures.
    void PrepareFaces();
    // Raises OnCardsLoaded (a control may be bound to it).
    void DisplayAllCards();

    void on_create() override;
    void on_destroy() override;

    // Minutes and seconds written as "M.SS": the digits after the point count seconds, so "1.5"
    // is 65 seconds. Text that is not of that form gives none.
    static std::optional<int> ConvertToSeconds(std::string_view text);

  private:
    // Faces PrepareFaces made, inactive under the grid, in the order AllCardsTab takes them, with
    // the card each shows.
    struct PreparedFace {
        engine::ObjectRef face;
        CardPtr card;
    };
    std::vector<PreparedFace> preparedFaces_;
};

}  // namespace game
