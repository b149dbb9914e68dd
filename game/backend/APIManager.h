// APIManager: the one way into the backend pipeline, the loading indicator around requests, the
// match reports, the presence loop and the operator's web pages.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/routine.h"
#include "engine/web_request.h"
#include "game/backend/Api_Call.h"
#include "game/backend/ExtendedBehavior.h"
#include "game/model/MatchSeams.h"

namespace game {

class APIManager : public ExtendedBehavior {
  public:
    static APIManager* ins;

    // The loading choice of the latest ApiRequest.
    bool _isShowLoading = false;

    // Sends a request of the named kind. callback gets the parsed reply (with "error"), on the
    // main thread, at a later frame. With isShowLoading the loading indicator shows until every
    // request that asked for it has ended.
    void ApiRequest(ApiRequestType kind, ApiReplyCallback callback,
                    std::optional<engine::WebForm> form = std::nullopt, bool isShowLoading = false);

    static void _LoadingStart();
    static void _LoadingEnd();

    // The match reports; nothing is sent once guest mode has been accepted.
    void MatchStart();
    void MatchWin();
    // The solo start report; done gets the reply's seed and match id.
    void SoloMatchStart(MatchSeams::SoloStarted done);
    // Starts the presence loop: a signal now, and the next one 5 seconds of game time after each
    // transfer has ended. One loop per manager: a call while it runs does nothing.
    void SetOnlineStatus();
    bool PresenceRunning() const { return presenceRunning_; }

    // Pages of the operator's web site, opened in the device's browser.
    void TipsOnPlaying();
    void HowToPlay();
    void PrivacyPolicy();

    // Requests whose reply has not been handed on yet, and those among them that show the
    // loading indicator.
    std::size_t RequestsInFlight() const;
    int LoadingRequests() const { return loadingRequests_; }

    void on_create() override;
    void on_start() override;
    void on_update() override;
    void on_destroy() override;

  private:
    void Send(Api_Call_Params params);
    void InitiateCall(Api_Call* call, std::optional<engine::WebForm> form);
    void ApiCallback(const Api_Call_Params& callParams, const JsonValue& reply);
    void RetryAfterSignIn(Api_Call_Params params);
    void LoadingDone(const Api_Call_Params& params);
    void OpenPage(const char* path);
    engine::Routine OnlineStatusLoop();

    std::vector<std::unique_ptr<Api_Call>> calls_;
    int loadingRequests_ = 0;
    bool presenceRunning_ = false;
};

}  // namespace game
