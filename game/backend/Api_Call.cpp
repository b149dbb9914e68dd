// The request object's routine and reply parsing.
#include "game/backend/Api_Call.h"

#include "engine/log.h"
#include "game/backend/AuthSession.h"

namespace game {

JsonValue ParseReply(const engine::WebResponse& response) {
    std::optional<JsonValue> body = JsonValue::Parse(response.body);
    const bool isObject = body && body->IsObject();
    JsonValue reply = isObject ? std::move(*body) : JsonValue::Object();
    if (!response.body.empty() && !isObject)
        engine::log("Reply body is not a JSON object (" + std::to_string(response.bytes) +
                    " bytes); handled as an empty reply");
    JsonValue error;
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
    JsonValue copy = reply;
    copy.Set("token", JsonValue::String(AuthSession::kRedacted));
    return copy.ToString();
}

const std::vector<engine::WebHeader>& Api_Call::headers() {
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
    www = web->post_form(url, form ? *form : engine::WebForm{},
                         {std::string(ToString(callParams.type)), headers()});
}

void Api_Call::Get(std::string address) {
    url = std::move(address);
    engine::WebClient* web = engine::WebClient::current();
    if (!web) {
        engine::log_error("No web client: " + url + " was not sent");
        return;
    }
    www = web->get(url, {std::string(ToString(callParams.type)), headers()});
}

engine::Routine Api_Call::Initialize(std::optional<engine::WebForm> form, Completion completion) {
    status_text = JsonValue();
    _headers.reset();
    _callback = std::move(completion);
    Call(form);
    // A request that could not even start (no web client) ends as a failed transfer would, on a
    // later frame, so that no callback ever runs inside ApiRequest.
    if (www)
        co_await engine::WaitUntil([this] { return www.done(); });
    else
        co_await engine::NextFrame{};
    engine::WebResponse failed;
    if (!www) {
        failed.outcome = engine::WebOutcome::ConnectionError;
        failed.error = "not sent";
    }
    status_text = ParseReply(www ? www.response() : failed);
    ResponseCallback();
    Die();
}

void Api_Call::Die() {
    if (_callback)
        _callback(callParams, status_text);
    DestroySelf();
}

void Api_Call::DestroySelf() {
    EndCallback();
    removed_ = true;
    www.cancel();
}

}  // namespace game
