// Api_Call: the short-lived request object of the backend pipeline, the abstract base of every
// request kind, and Api_Call_Params, the record of one request.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/routine.h"
#include "engine/web_request.h"
#include "game/backend/JsonValue.h"

namespace game {

// The request kinds of the pipeline. Login exists for completeness of the kinds; the sign-in
// itself goes through AuthSession, which also runs before the menu scene.
enum class ApiRequestType {
    GetAllCard,
    GetLeaderboard,
    GetLeagueData,
    GetArchiveData,
    GetOnlinePlayer,
    GetBrandList,
    MatchStart,
    MatchWin,
    Login,
};
std::string_view ToString(ApiRequestType type);

using ApiReplyCallback = std::function<void(const JsonValue&)>;

class Api_Call;

// One request as the caller made it; built once and not changed afterwards. repeated marks the
// one repeat that follows a fresh sign-in after a reply with HTTP status 401.
struct Api_Call_Params {
    Api_Call* call = nullptr;
    ApiReplyCallback callback;
    std::optional<engine::WebForm> data;
    ApiRequestType type = ApiRequestType::GetAllCard;
    bool isShowLoading = false;
    bool repeated = false;
};

class Api_Call {
  public:
    using Completion = std::function<void(const Api_Call_Params&, const JsonValue&)>;

    virtual ~Api_Call() = default;

    std::string url;
    JsonValue status_text;
    Completion _callback;
    Api_Call_Params callParams;
    engine::WebRequest www;
    // The HTTP status of the reply (0 when none arrived), kept beside the parsed reply because a
    // refused token is told by its 401, not by the words of the body.
    long httpStatus = 0;

    // Hands the reply to the completion, then removes the request object.
    virtual void Die();
    virtual void ResponseCallback() = 0;
    virtual void EndCallback() = 0;
    // Builds url and starts the transfer into www.
    virtual void Call(const std::optional<engine::WebForm>& form) = 0;

    // The request's routine: sends, waits for the end of the transfer, parses the reply (the
    // body as JSON, with the transfer's error under "error"), and hands it on.
    engine::Routine Initialize(std::optional<engine::WebForm> form, Completion completion);
    void DestroySelf();
    bool Removed() const { return removed_; }

    // The header table, built on first use and dropped at the start of each request: while
    // signed in, the game backend's requests carry "Authorization: Bearer <token>".
    const std::vector<engine::WebHeader>& headers();

    // Whether the request carries the token (the kind's row says so).
    virtual bool CarriesToken() const { return true; }

    // Makes the request object of a kind.
    static std::unique_ptr<Api_Call> Make(ApiRequestType type);

    // Sends a request of a kind without a form now, ahead of the ApiRequest that will want it
    // (the card list while the menu scene is still being built), so that its round trip overlaps
    // the wait. The next request of that kind, within kPrefetchSeconds, with the same headers and
    // on the same web client, takes this transfer instead of sending its own. One at a time.
    // arrived, if set, sees the reply as soon as it is in (on the main thread), before any
    // request takes it.
    static void Prefetch(ApiRequestType type, engine::WebCompletion arrived = {});
    static void DropPrefetch();
    static constexpr double kPrefetchSeconds = 30;

  protected:
    // The shared helpers of the kinds: a form post (an absent form posts an empty body) or a GET.
    void PostForm(std::string address, const std::optional<engine::WebForm>& form);
    void Get(std::string address);

  private:
    // Takes the prefetched transfer into www when it fits this request.
    bool AdoptPrefetch(const std::optional<engine::WebForm>& form);

    // The label, the headers and the parsing of a long reply off the frame.
    engine::WebRequestOptions RequestOptions();

    std::optional<std::vector<engine::WebHeader>> _headers;
    engine::WebCompletion transferEnded_;  // a prefetch's look at its reply
    bool removed_ = false;
};

// Parses a finished transfer as the pipeline does: the body as JSON (a body that is not a JSON
// object gives an empty object), then the transfer's error under "error" (JSON null on success;
// an error text that is not JSON is kept as a JSON string).
JsonValue ParseReply(const engine::WebResponse& response);
// The same with the body parsed already (none when it is not JSON).
JsonValue ParseReply(const engine::WebResponse& response, std::optional<JsonValue> body);
// A reply's body as JSON (none when it is not JSON): as the web client's worker parsed it for a
// long reply of the pipeline, otherwise parsed here.
std::optional<JsonValue> ReplyBody(const engine::WebResponse& response);

// The reply as it may be logged: a "token" value is replaced by AuthSession::kRedacted.
std::string LoggableReply(const JsonValue& reply);

}  // namespace game
