// The pipeline's entry point and completion handler, and the loading indicator around requests.
#include "game/backend/APIManager.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/log.h"
#include "game/backend/AuthSession.h"
#include "game/model/MatchSeams.h"
#include "game/model/ServerStatics.h"
#include "game/shell/MessageBox.h"
#include "game/shell/UIManager.h"
#include "game/shell/WebPage.h"

namespace game {

APIManager* APIManager::ins = nullptr;

namespace {
constexpr long kUnauthorized = 401;
}  // namespace

void APIManager::on_create() {
    ins = this;
}

void APIManager::on_start() {
    engine::debug_log("Start");
}

void APIManager::on_update() {
    // Request objects remove themselves at the end of their routine; they are freed here, on a
    // later frame, so that no routine's object goes away while the routine still runs.
    std::erase_if(calls_, [](const std::unique_ptr<Api_Call>& c) { return c->Removed(); });
}

void APIManager::on_destroy() {
    if (ins == this) {
        ins = nullptr;
    }
    // The routines of requests still in flight are gone with this behaviour; dropping the
    // request objects cancels their transfers, so their callbacks never run.
    calls_.clear();
}

std::size_t APIManager::RequestsInFlight() const {
    return static_cast<std::size_t>(
        std::count_if(calls_.begin(), calls_.end(), [](const auto& c) { return !c->Removed(); }));
}

void APIManager::ApiRequest(ApiRequestType kind, ApiReplyCallback callback,
                            std::optional<engine::WebForm> form, bool isShowLoading) {
    _isShowLoading = isShowLoading;
    if (isShowLoading) {
        ++loadingRequests_;
        _LoadingStart();
    }
    Api_Call_Params params;
    params.callback = std::move(callback);
    params.data = std::move(form);
    params.type = kind;
    params.isShowLoading = isShowLoading;
    Send(std::move(params));
    engine::debug_log("ApiRequest " + std::string(ToString(kind)));
}

void APIManager::Send(Api_Call_Params params) {
    std::unique_ptr<Api_Call> call = Api_Call::Make(params.type);
    Api_Call* raw = call.get();
    params.call = raw;
    std::optional<engine::WebForm> form = params.data;
    raw->callParams = std::move(params);
    calls_.push_back(std::move(call));
    InitiateCall(raw, std::move(form));
}

void APIManager::InitiateCall(Api_Call* call, std::optional<engine::WebForm> form) {
    start_routine(call->Initialize(
        std::move(form),
        [this](const Api_Call_Params& p, const JsonValue& reply) { ApiCallback(p, reply); }));
}

void APIManager::ApiCallback(const Api_Call_Params& callParams, const JsonValue& reply) {
    engine::debug_log("API RESPONSE: " + LoggableReply(reply));
    engine::debug_log("___________________");
    // A 401 means the token was refused (expired, or the server restarted): sign in once more
    // and send the request again, once. Whatever the body says is no part of that decision.
    const long status = callParams.call ? callParams.call->httpStatus : 0;
    if (status == kUnauthorized && !callParams.repeated && AuthSession::ins().CanSignIn()) {
        engine::debug_log("Refreshing");
        Api_Call_Params again = callParams;
        again.call = nullptr;
        again.repeated = true;
        RetryAfterSignIn(std::move(again));
        return;
    }
    const JsonValue message = reply["message"];
    if (message.IsString() && message.Value().find("Unauthenticated") != std::string::npos) {
        // Signed out for good (no hand-off, or the repeat was refused too): the caller's
        // callback does not run, but the indicator must not stay up.
        engine::debug_log("Refreshing");
        LoadingDone(callParams);
        return;
    }
    if (callParams.callback)
        callParams.callback(reply);
    LoadingDone(callParams);
}

void APIManager::RetryAfterSignIn(Api_Call_Params params) {
    AuthSession::ins().DropToken();
    engine::Ref<APIManager> self(this);
    AuthSession::ins().SignIn([self, params = std::move(params)](bool ok) mutable {
        APIManager* manager = self.get();
        if (!manager)
            return;
        if (!ok) {
            engine::log_error("Sign-in again failed; " + std::string(ToString(params.type)) +
                              " is dropped");
            manager->LoadingDone(params);
            // A refusal for now is said, so that the player knows why nothing came and when to
            // try again; the request itself is not repeated behind the player's back.
            if (const auto& refusal = AuthSession::ins().LastRefusal();
                refusal && MessageBox::Ins())
                MessageBox::Ins()->Show(refusal->message, MsgType::OKONLY, 0, nullptr);
            return;
        }
        manager->Send(std::move(params));
    });
}

void APIManager::LoadingDone(const Api_Call_Params& params) {
    if (!params.isShowLoading)
        return;
    loadingRequests_ = std::max(0, loadingRequests_ - 1);
    if (loadingRequests_ == 0)
        _LoadingEnd();
}

void APIManager::_LoadingStart() {
    engine::debug_log("Show loading");
    if (UIManager::ins)
        UIManager::ins->ShowHideLoading(true);
}

void APIManager::_LoadingEnd() {
    if (UIManager::ins)
        UIManager::ins->ShowHideLoading(false);
}

void APIManager::OpenPage(const char* path) {
    OpenWebPage(ServerStatics::WEB_SITE_URL + path);
}

void APIManager::TipsOnPlaying() {
    // The tips are a section of the how-to-play page: the page's path stays the one the operator's
    // site serves, and the browser opens it at the tips rather than where How to play opens it.
    OpenPage("/page/detail/Marlquin-how-to-play#tips");
}
void APIManager::HowToPlay() {
    OpenPage("/page/detail/Marlquin-how-to-play");
}
void APIManager::PrivacyPolicy() {
    OpenPage("/page/detail/Marlquin-privacypolicy");
}

}  // namespace game
