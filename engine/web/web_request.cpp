// The web client on the browser's fetch: the same requests, outcomes, limits and journal as the
// desktop's curl client. The browser moves the transfers; their ends are queued as they come and
// their completions run at step 2 of the next frame, in the order the transfers ended.
#include "engine/web_request.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <atomic>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "engine/picture_decode.h"
#include "engine/web/bridge.h"

namespace engine {

struct WebTransfer {
    WebClient* client = nullptr;  // while in flight
    WebClient* owner = nullptr;
    int id = 0;
    std::string url;
    bool picture = false;
    bool finished = false;
    std::size_t max_body = 0;
    WebCompletion done;
    WebPrepare prepare;
    WebResponse response;
    double started_ms = 0;
};

namespace {

WebClient* g_current = nullptr;
std::atomic<std::uint64_t> g_serials{0};
int g_next_id = 0;
// Transfers in flight by id, for the page's callback.
std::unordered_map<int, std::weak_ptr<WebTransfer>>& by_id() {
    static std::unordered_map<int, std::weak_ptr<WebTransfer>> m;
    return m;
}

const WebResponse& empty_response() {
    static const WebResponse r;
    return r;
}

const std::string& empty_text() {
    static const std::string s;
    return s;
}

std::vector<std::pair<std::string, std::string>> parse_headers(const char* text) {
    std::vector<std::pair<std::string, std::string>> out;
    std::string_view all(text);
    while (!all.empty() && out.size() < WebResponse::kMaxHeaders) {
        std::size_t nl = all.find('\n');
        std::string_view line = all.substr(0, nl);
        all = nl == std::string_view::npos ? std::string_view() : all.substr(nl + 1);
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        out.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return out;
}

}  // namespace

// Nothing is shared with other threads here: the browser moves the transfers.
struct WebClient::Shared {};

namespace {
// Ended transfers of every client, filled by the page's callback between frames, in the order
// they ended.
std::vector<std::shared_ptr<WebTransfer>>& ended_transfers() {
    static std::vector<std::shared_ptr<WebTransfer>> v;
    return v;
}
}  // namespace

// Called by the page when a transfer ends: kind 0 a reply, 1 no connection, 2 too long.
extern "C" EMSCRIPTEN_KEEPALIVE void dv_fetch_done(int id, int status, const char* status_text,
                                                   const char* body, int length,
                                                   const char* headers, int kind,
                                                   const char* error) {
    auto it = by_id().find(id);
    if (it == by_id().end())
        return;
    std::shared_ptr<WebTransfer> t = it->second.lock();
    by_id().erase(it);
    if (!t || !t->client)
        return;
    WebResponse& r = t->response;
    r.status = status;
    r.headers = parse_headers(headers);
    r.seconds = (dv_now_ms() - t->started_ms) / 1000;
    if (kind == 2) {
        r.outcome = WebOutcome::DataProcessingError;
        r.error = "the reply is larger than the " + std::to_string(t->max_body) + " bytes allowed";
        r.status = status;
    } else if (kind == 1) {
        r.outcome = WebOutcome::ConnectionError;
        r.status = 0;
        r.error = error;
    } else {
        r.body.assign(body, static_cast<std::size_t>(length));
        r.bytes = r.body.size();
        if (status >= 400) {
            r.outcome = WebOutcome::ProtocolError;
            r.error = "HTTP/1.1 " + std::to_string(status) +
                      (status_text && *status_text ? std::string(" ") + status_text : "");
        } else if (t->picture) {
            std::string why;
            r.picture = decode_picture(r.body, &why);
            if (r.picture) {
                r.outcome = WebOutcome::Success;
            } else {
                r.outcome = WebOutcome::DataProcessingError;
                r.error = why;
            }
        } else {
            r.outcome = WebOutcome::Success;
        }
        // The browser has one thread for this build: a long reply is prepared here, before the
        // completion, which then finds it ready as on the desktop.
        if (t->prepare && r.body.size() >= WebClient::kPrepareOffFrameBytes &&
            (r.outcome == WebOutcome::Success || r.outcome == WebOutcome::ProtocolError)) {
            try {
                r.prepared = t->prepare(r.body);
            } catch (...) {
                r.prepared = nullptr;
            }
        }
    }
    ended_transfers().push_back(std::move(t));
}

// ---- WebRequest ----

WebRequest& WebRequest::operator=(WebRequest&& o) noexcept {
    if (this != &o) {
        cancel();
        t_ = std::move(o.t_);
    }
    return *this;
}

bool WebRequest::done() const {
    return t_ && t_->finished;
}

const WebResponse& WebRequest::response() const {
    return t_ ? t_->response : empty_response();
}

const std::string& WebRequest::url() const {
    return t_ ? t_->url : empty_text();
}

void WebRequest::cancel() {
    if (t_ && !t_->finished && t_->client)
        t_->client->cancel(*t_);
    t_.reset();
}

// ---- WebClient ----

WebClient::WebClient(Engine& engine, WebSettings settings)
    : engine_(engine),
      settings_(std::move(settings)),
      shared_(std::make_unique<Shared>()),
      previous_(g_current),
      serial_(++g_serials) {
    servicer_ = engine_.add_servicer([this] { service(); });
    g_current = this;
}

WebClient::~WebClient() {
    engine_.remove_servicer(servicer_);
    std::erase_if(ended_transfers(), [this](const auto& t) { return t->owner == this; });
    for (auto& t : transfers_) {
        dv_fetch_cancel(t->id);
        by_id().erase(t->id);
        t->client = nullptr;
        t->finished = true;
        t->done = nullptr;
        t->response.outcome = WebOutcome::ConnectionError;
        t->response.error = "cancelled";
    }
    if (g_current == this)
        g_current = previous_;
}

WebClient* WebClient::current() {
    return g_current;
}

WebRequest WebClient::get(std::string url, WebRequestOptions options, WebCompletion done) {
    return start("GET", std::move(url), {}, false, false, {}, std::move(options), std::move(done));
}

WebRequest WebClient::post_form(std::string url, const WebForm& form, WebRequestOptions options,
                                WebCompletion done) {
    return start("POST", std::move(url), form.encoded(), true, false, form.fields(),
                 std::move(options), std::move(done));
}

WebRequest WebClient::get_picture(std::string url, WebRequestOptions options, WebCompletion done) {
    return start("GET", std::move(url), {}, false, true, {}, std::move(options), std::move(done));
}

WebRequest WebClient::start(std::string method, std::string url, std::string body, bool has_body,
                            bool picture, std::vector<std::pair<std::string, std::string>> fields,
                            WebRequestOptions options, WebCompletion done) {
    auto t = std::make_shared<WebTransfer>();
    t->client = this;
    t->owner = this;
    t->id = ++g_next_id;
    t->url = url;
    t->picture = picture;
    t->done = std::move(done);
    t->prepare = std::move(options.prepare);
    t->started_ms = dv_now_ms();
    t->max_body = options.max_body_bytes
                      ? options.max_body_bytes
                      : (picture ? settings_.max_picture_bytes : settings_.max_reply_bytes);

    SentRequest sent{options.label, method, url, std::move(fields), {}, picture};
    for (const auto& [name, value] : options.headers)
        sent.header_names.push_back(name);
    if (journal_.size() >= kJournalLimit)
        journal_.erase(journal_.begin(), journal_.begin() + kJournalLimit / 2);
    journal_.push_back(std::move(sent));

    // Only http and https, as on the desktop; anything else fails as no connection would.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        t->response.outcome = WebOutcome::ConnectionError;
        t->response.error = "Unsupported protocol";
        transfers_.push_back(t);
        ended_transfers().push_back(t);
        return WebRequest(std::move(t));
    }
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [name, value] : options.headers)
        headers[name] = value;
    by_id()[t->id] = t;
    transfers_.push_back(t);
    dv_fetch(t->id, method.c_str(), t->url.c_str(), has_body ? body.c_str() : nullptr,
             headers.dump().c_str(), static_cast<double>(t->max_body),
             settings_.connect_timeout_seconds * 1000.0, settings_.low_speed_seconds * 1000.0);
    return WebRequest(std::move(t));
}

void WebClient::cancel(WebTransfer& t) {
    t.client = nullptr;
    t.finished = true;
    t.done = nullptr;
    dv_fetch_cancel(t.id);
    by_id().erase(t.id);
    std::erase_if(transfers_, [&](const auto& p) { return p.get() == &t; });
    std::erase_if(ended_transfers(), [&](const auto& p) { return p.get() == &t; });
}

std::size_t WebClient::in_flight() const {
    return transfers_.size();
}

void WebClient::service() {
    auto& all = ended_transfers();
    if (all.empty())
        return;
    std::vector<std::shared_ptr<WebTransfer>> ended;
    for (auto& t : all)
        if (t->owner == this)
            ended.push_back(t);
    std::erase_if(all, [this](const auto& t) { return t->owner == this; });
    for (auto& t : ended) {
        // Cancelled by an earlier completion of this same batch.
        if (t->finished)
            continue;
        std::erase_if(transfers_, [&](const auto& p) { return p == t; });
        t->client = nullptr;
        t->finished = true;
        if (WebCompletion done = std::move(t->done))
            done(t->response);
    }
}

}  // namespace engine
