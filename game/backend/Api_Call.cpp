// The request object's routine and reply parsing.
#include "game/backend/Api_Call.h"

#include <chrono>

#include "engine/log.h"
#include "game/backend/AuthSession.h"

namespace game {

JsonValue ParseReply(const engine::WebResponse& response) {
    return ParseReply(response, ReplyBody(response));
}

// An "error" key in the server's own body is overwritten in every case, so a caller can read
// "error" as the transfer's outcome alone. A body such as [1,2] is valid JSON but not an object,
// so it is logged and replaced by an empty object before the key is set.
JsonValue ParseReply(const engine::WebResponse& response, std::optional<JsonValue> body) {
    const bool isObject = body && body->IsObject();
    JsonValue reply = isObject ? std::move(*body) : JsonValue::Object();
    if (!response.body.empty() && !isObject)
        engine::log("Reply body is not a JSON object (" + std::to_string(response.bytes) +
                    " bytes); handled as an empty reply");
    JsonValue error;
    // The error text is tried as JSON first, so a structured error keeps its fields; plain text
    // such as "not sent" does not parse and becomes a JSON string.
    if (response.outcome != engine::WebOutcome::Success) {
        std::optional<JsonValue> parsed = JsonValue::Parse(response.error);
        error = parsed ? std::move(*parsed) : JsonValue::String(response.error);
    }
    reply.Set("error", error);
    return reply;
}

std::string LoggableReply(const JsonValue& reply) {
    if (!reply.HasKey("token"))
        return reply.ToString();
    // The token is replaced in a copy, because the caller's reply still has to hand on the real
    // one.
    JsonValue copy = reply;
    copy.Set("token", JsonValue::String(AuthSession::kRedacted));
    return copy.ToString();
}

namespace {

// A long reply is parsed on one of the web client's worker threads, so that no frame spends a
// millisecond on a card list or a leaderboard; a body that is not JSON gives an empty optional.
std::shared_ptr<const void> ParseOffFrame(std::string_view body) {
    // The pointer loses its type on the way through the web client, so the type made here must
    // stay the one ReplyBody casts back to.
    return std::make_shared<const std::optional<JsonValue>>(JsonValue::Parse(body));
}

}  // namespace

engine::WebRequestOptions Api_Call::RequestOptions() {
    return {std::string(ToString(callParams.type)), headers(), 0, ParseOffFrame};
}

std::optional<JsonValue> ReplyBody(const engine::WebResponse& response) {
    // A null pointer means no worker parsed the body. A pointer to an empty optional means one did
    // and found no JSON, so the text is not parsed a second time.
    if (const auto* parsed = static_cast<const std::optional<JsonValue>*>(response.prepared.get()))
        return *parsed;
    return JsonValue::Parse(response.body);
}

const std::vector<engine::WebHeader>& Api_Call::headers() {
    // Built once per request, so the table AdoptPrefetch compares is the same one a following Call
    // sends, even if the session's token changes in between.
    if (!_headers)
        _headers = CarriesToken() ? AuthSession::ins().Headers() : std::vector<engine::WebHeader>{};
    return *_headers;
}

void Api_Call::PostForm(std::string address, const std::optional<engine::WebForm>& form) {
    url = std::move(address);
    engine::WebClient* web = engine::WebClient::current();
    if (!web) {
        engine::log_error("No web client: " + url + " was not sent");
        return;
    }
    // Without a web client www stays empty, which is how Initialize and Prefetch tell that nothing
    // was sent.
    www = web->post_form(url, form ? *form : engine::WebForm{}, RequestOptions(), transferEnded_);
}

void Api_Call::Get(std::string address) {
    url = std::move(address);
    engine::WebClient* web = engine::WebClient::current();
    if (!web) {
        engine::log_error("No web client: " + url + " was not sent");
        return;
    }
    www = web->get(url, RequestOptions(), transferEnded_);
}

// The form is taken by value because the routine outlives the caller's statement. The routine also
// uses this object after each wait, so the object must live until the routine ends.
engine::Routine Api_Call::Initialize(std::optional<engine::WebForm> form, Completion completion) {
    status_text = JsonValue();
    httpStatus = 0;
    _headers.reset();
    _callback = std::move(completion);
    if (!AdoptPrefetch(form))
        Call(form);
    // A request that could not even start (no web client) ends as a failed transfer would, on a
    // later frame, so that no callback ever runs inside ApiRequest.
    if (www)
        co_await engine::WaitUntil([this] { return www.done(); });
    else
        co_await engine::NextFrame{};
    // Declared outside the branch because response may refer to it until the reply is parsed.
    engine::WebResponse failed;
    if (!www) {
        failed.outcome = engine::WebOutcome::ConnectionError;
        failed.error = "not sent";
    }
    const engine::WebResponse& response = www ? www.response() : failed;
    // Stored before Die, so that the completion can already tell a 401 from other replies.
    httpStatus = response.status;
    std::optional<JsonValue> body = ReplyBody(response);
    status_text = ParseReply(response, std::move(body));
    ResponseCallback();
    Die();
}

namespace {

// Keeps what is needed to judge and hand over a transfer once the request object that started it
// is gone.
struct PrefetchedCall {
    ApiRequestType type;
    std::string url;
    std::vector<engine::WebHeader> headers;
    std::uint64_t client = 0;
    std::chrono::steady_clock::time_point sent;
    engine::WebRequest request;
};

std::optional<PrefetchedCall>& PrefetchSlot() {
    static std::optional<PrefetchedCall> slot;
    return slot;
}

}  // namespace

void Api_Call::Prefetch(ApiRequestType type, engine::WebCompletion arrived) {
    engine::WebClient* web = engine::WebClient::current();
    if (!web)
        return;
    std::unique_ptr<Api_Call> call = Make(type);
    call->callParams.type = type;
    // Must be set before Call, which passes it to the web client as the transfer starts.
    call->transferEnded_ = std::move(arrived);
    call->Call(std::nullopt);
    if (!call->www)
        return;
    // Replaces an earlier prefetch of any kind. The headers are those the transfer was sent with.
    PrefetchSlot() = PrefetchedCall{type,
                                    call->url,
                                    call->headers(),
                                    web->serial(),
                                    std::chrono::steady_clock::now(),
                                    std::move(call->www)};
}

void Api_Call::DropPrefetch() {
    PrefetchSlot().reset();
}

bool Api_Call::AdoptPrefetch(const std::optional<engine::WebForm>& form) {
    std::optional<PrefetchedCall>& slot = PrefetchSlot();
    // A request of another kind leaves the slot for the one it was meant for.
    if (!slot || slot->type != callParams.type)
        return false;
    engine::WebClient* web = engine::WebClient::current();
    // An empty form counts as none. A prefetch sent before sign-in lacks the Authorization header,
    // so it does not fit a request made after it; one exactly 30 seconds old no longer fits
    // either.
    const bool fits = (!form || form->empty()) && web && web->serial() == slot->client &&
                      slot->headers == headers() &&
                      std::chrono::steady_clock::now() - slot->sent <
                          std::chrono::duration<double>(kPrefetchSeconds);
    if (fits) {
        url = std::move(slot->url);
        www = std::move(slot->request);
    }
    // A prefetch that does not fit the first request of its kind is stale: it goes.
    slot.reset();
    return fits;
}

void Api_Call::Die() {
    // The completion gets references into this object, so it runs before the clean-up.
    if (_callback)
        _callback(callParams, status_text);
    DestroySelf();
}

// Called directly, without Die, this ends the request without running its completion. The object
// is only marked as removed here, not freed.
void Api_Call::DestroySelf() {
    EndCallback();
    removed_ = true;
    www.cancel();
}

}  // namespace game
