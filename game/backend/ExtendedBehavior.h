// ExtendedBehavior: the common base behaviour of the game's managers (delayed calls, pictures).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui.h"

namespace game {

// The base of AllCardsManager, APIManager, BrandListManager, CardDataElement, GamePlayManager,
// Player and UserProfileManager. Everything it starts runs as a routine of this behaviour, so it
// ends when the object is destroyed or deactivated, or when its routines are stopped.
class ExtendedBehavior : public engine::Behaviour {
  public:
    // Runs action once, after `seconds` of game time, on the first frame at which that time has
    // passed. Every call is independent: a second call neither cancels nor replaces the first.
    // A time of 0 or less still runs the action on a later frame, never within this call. The
    // action never runs if this object is destroyed or deactivated first, or its routines are
    // stopped.
    void Wait(float seconds, std::function<void()> action);

    // Downloads one picture (an HTTP GET, never with the backend's token) and hands it over. A
    // download that fails (no connection, an error status, data that is no picture) hands over
    // the placeholder picture instead, with a line in the error log.
    void LoadImage(std::string url, std::function<void(engine::PictureRef)> callback);

    // Downloads the pictures side by side and hands back one picture per address, in the order
    // of the addresses (the placeholder for each that failed), then logs the running totals of
    // this object. progress, if set, is told as pictures come in how many of the batch are in.
    //
    // Every picture download of the client goes through one table of addresses: an address
    // already on its way is not asked for again, and one whose picture is still in use somewhere
    // is handed that same picture, so each address is downloaded and decoded once.
    void LoadAllImage(std::vector<std::string> imagePaths,
                      std::function<void(std::vector<engine::PictureRef>)> callback,
                      std::function<void(int done, int total)> progress = {});

    // Starts the downloads of addresses that a later LoadImage or LoadAllImage will ask for, so
    // that they are under way in the meantime. They go on while the returned handle is held.
    static std::shared_ptr<void> PrefetchImages(const std::vector<std::string>& imagePaths);

    float totalSize = 0;  // kibibytes downloaded by all batches of this object so far
    float totalTime = 0;  // milliseconds spent on the batches of this object so far
    std::chrono::system_clock::time_point time1{};  // when the current batch began

  private:
    engine::Routine LoadImageRoutine(std::string url,
                                     std::function<void(engine::PictureRef)> callback);
    engine::Routine LoadAllImageRoutine(
        std::vector<std::string> imagePaths,
        std::function<void(std::vector<engine::PictureRef>)> callback,
        std::function<void(int, int)> progress);
};

}  // namespace game
