// The card catalogue's load from the game backend: the card-list request, the two picture
// batches with the progress on the loading overlay, the grid, and the menu's release. A failed
// load offers a retry in the message box instead of leaving the menu behind the overlay.
#pragma once

#include <string>

namespace game {

class AllCardsManager;
class JsonValue;

// Installs the backend load as AllCardsManager::RequestCardList (the default wherever the game
// runs). Offline runs (--catalogue FILE --offline) leave it empty, so the file's cards stay.
void InstallCatalogueBackend();
void RemoveCatalogueBackend();

// Sends the card-list request ahead of the menu scene, after the sign-in, when the catalogue loads
// from the backend; the menu's load then takes its reply. (A guest's launch sends nothing before
// the menu.)
void PrefetchCardList();

// The card-list callback (OnAllCardDataLoaded of the reply).
void OnAllCardReply(AllCardsManager& cards, const JsonValue& reply);

// The steps after the pictures: grid, main screen, loading overlay, guest check, presence loop.
void FinishCatalogueLoad(AllCardsManager& cards);

inline constexpr const char* kCatalogueFailed =
    "The card catalogue could not be loaded. Please check your connection and try again.";
inline constexpr const char* kRetry = "Retry";

// The loading overlay's picture progress ("Pictures 12 / 68" and a bar); hidden for total 0.
void ShowPictureProgress(int done, int total);
// The overlay's progress line as shown, for tests and the driver.
std::string PictureProgressText();

}  // namespace game
