// The web client on curl multi: transfers start at once, move on in the frame's servicing step and
// complete there; nothing here ever waits on the network.
#include "engine/web_request.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

#include <curl/curl.h>

#include "engine/log.h"
#include "engine/picture_decode.h"

namespace engine {

// The state of one transfer, shared by the client (while in flight) and the caller's handle.
struct WebTransfer {
    WebClient* client = nullptr;
    CURL* easy = nullptr;
    curl_slist* header_list = nullptr;
    std::string url;
    std::string status_line;
    bool picture = false;
    bool finished = false;
    std::size_t max_body = 0;
    bool too_large = false;
    WebCompletion done;
    WebResponse response;
    char error_buffer[CURL_ERROR_SIZE] = {};
    std::chrono::steady_clock::time_point started;

    ~WebTransfer() {
        if (easy)
            curl_easy_cleanup(easy);
        if (header_list)
            curl_slist_free_all(header_list);
    }
};

namespace {

WebClient* g_current = nullptr;

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

void ensure_curl_global() {
    static CurlGlobal global;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<WebTransfer*>(user);
    const std::size_t n = size * count;
    if (t->response.body.size() + n > t->max_body) {
        // Returning less than was handed over makes curl end the transfer at once.
        t->too_large = true;
        return 0;
    }
    t->response.body.append(data, n);
    return n;
}

// Keeps the last status line ("HTTP/1.1 404 Not Found"), which names an HTTP error better than a
// bare number. Informational replies (100 Continue) come first and are replaced.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<WebTransfer*>(user);
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        t->status_line = line;
        t->response.headers.clear();
    } else if (auto colon = line.find(':'); colon != std::string_view::npos &&
                                            t->response.headers.size() < WebResponse::kMaxHeaders) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        t->response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return size * count;
}

const WebResponse& empty_response() {
    static const WebResponse r;
    return r;
}

const std::string& empty_text() {
    static const std::string s;
    return s;
}

}  // namespace

std::string percent_encode(std::string_view text) {
    // curl escapes everything but the unreserved characters A-Z a-z 0-9 - . _ ~, which is what
    // both a form value and a path segment need. The handle argument is unused by curl.
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    if (!escaped)
        return {};
    std::string out(escaped);
    curl_free(escaped);
    return out;
}

std::string WebForm::encoded() const {
    std::string out;
    for (const auto& [name, value] : fields_) {
        if (!out.empty())
            out.push_back('&');
        out += percent_encode(name);
        out.push_back('=');
        out += percent_encode(value);
    }
    return out;
}

std::string_view to_string(WebOutcome o) {
    switch (o) {
        case WebOutcome::InProgress:
            return "InProgress";
        case WebOutcome::Success:
            return "Success";
        case WebOutcome::ConnectionError:
            return "ConnectionError";
        case WebOutcome::ProtocolError:
            return "ProtocolError";
        case WebOutcome::DataProcessingError:
            return "DataProcessingError";
    }
    return "?";
}

std::string WebResponse::header(std::string_view name) const {
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) ==
                          std::tolower(static_cast<unsigned char>(y));
               });
    };
    for (const auto& [n, v] : headers)
        if (same(n, name))
            return v;
    return {};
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
    : engine_(engine), settings_(std::move(settings)) {
    ensure_curl_global();
    multi_ = curl_multi_init();
    if (!multi_)
        throw std::runtime_error("curl_multi_init failed: the web client cannot start");
    servicer_ = engine_.add_servicer([this] { service(); });
    previous_ = g_current;
    g_current = this;
}

WebClient::~WebClient() {
    engine_.remove_servicer(servicer_);
    auto* multi = static_cast<CURLM*>(multi_);
    for (auto& t : transfers_) {
        curl_multi_remove_handle(multi, t->easy);
        t->client = nullptr;
        t->finished = true;
        t->response.outcome = WebOutcome::ConnectionError;
        t->response.error = "cancelled: the web client was shut down";
    }
    transfers_.clear();
    curl_multi_cleanup(multi);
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
    t->url = url;
    t->picture = picture;
    t->done = std::move(done);
    t->started = std::chrono::steady_clock::now();
    t->max_body = options.max_body_bytes
                      ? options.max_body_bytes
                      : (picture ? settings_.max_picture_bytes : settings_.max_reply_bytes);

    SentRequest sent{options.label, method, url, std::move(fields), {}, picture};
    for (const auto& [name, value] : options.headers)
        sent.header_names.push_back(name);
    // The journal keeps the latest requests only, so that a long run with presence signals every
    // few seconds does not grow it without end: past kJournalLimit the older half goes.
    if (journal_.size() >= kJournalLimit)
        journal_.erase(journal_.begin(), journal_.begin() + kJournalLimit / 2);
    journal_.push_back(std::move(sent));

    CURL* easy = curl_easy_init();
    if (!easy) {
        t->finished = true;
        t->response.outcome = WebOutcome::ConnectionError;
        t->response.error = "curl_easy_init failed";
        return WebRequest(std::move(t));
    }
    t->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, t->url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->error_buffer);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, settings_.connect_timeout_seconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, settings_.low_speed_seconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, settings_.low_speed_bytes);
    // A reply that announces a length past the bound is refused before its body comes.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->max_body));
    // Peer and host verification are curl's defaults; they are set here all the same so that no
    // later edit can quietly lose them.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings_.ca_file.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, settings_.ca_file.c_str());
    if (has_body) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    for (const auto& [name, value] : options.headers)
        t->header_list = curl_slist_append(t->header_list, (name + ": " + value).c_str());
    if (t->header_list)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->header_list);

    CURLMcode rc = curl_multi_add_handle(static_cast<CURLM*>(multi_), easy);
    if (rc != CURLM_OK) {
        t->finished = true;
        t->response.outcome = WebOutcome::ConnectionError;
        t->response.error = curl_multi_strerror(rc);
        return WebRequest(std::move(t));
    }
    transfers_.push_back(t);
    return WebRequest(std::move(t));
}

void WebClient::cancel(WebTransfer& t) {
    // A transfer that ended in this servicing step but whose completion has not run yet is no
    // longer in transfers_; clearing its completion is enough to keep it silent.
    t.client = nullptr;
    t.finished = true;
    t.done = nullptr;
    auto it = std::find_if(transfers_.begin(), transfers_.end(),
                           [&](const auto& p) { return p.get() == &t; });
    if (it == transfers_.end())
        return;
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), t.easy);
    t.response.outcome = WebOutcome::ConnectionError;
    t.response.error = "cancelled";
    transfers_.erase(it);
}

std::size_t WebClient::in_flight() const {
    return transfers_.size();
}

void WebClient::service() {
    auto* multi = static_cast<CURLM*>(multi_);
    if (transfers_.empty())
        return;
    int running = 0;
    curl_multi_perform(multi, &running);
    // Collect the finished transfers first: a completion may start new requests or cancel others,
    // which changes transfers_.
    std::vector<std::pair<std::shared_ptr<WebTransfer>, int>> ended;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
        if (msg->msg != CURLMSG_DONE)
            continue;
        WebTransfer* raw = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
        auto it = std::find_if(transfers_.begin(), transfers_.end(),
                               [&](const auto& p) { return p.get() == raw; });
        if (it == transfers_.end())
            continue;
        ended.emplace_back(*it, static_cast<int>(msg->data.result));
        curl_multi_remove_handle(multi, raw->easy);
        transfers_.erase(it);
    }
    for (auto& [t, code] : ended)
        finish(*t, code);
}

void WebClient::finish(WebTransfer& t, int curl_code) {
    WebResponse& r = t.response;
    r.bytes = r.body.size();
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t.started).count();
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
    if (t.too_large || curl_code == CURLE_FILESIZE_EXCEEDED) {
        r.outcome = WebOutcome::DataProcessingError;
        r.error = "the reply is larger than the " + std::to_string(t.max_body) + " bytes allowed";
        r.body.clear();
        r.body.shrink_to_fit();
    } else if (curl_code != CURLE_OK) {
        r.outcome = WebOutcome::ConnectionError;
        r.error = t.error_buffer[0] ? t.error_buffer
                                    : curl_easy_strerror(static_cast<CURLcode>(curl_code));
    } else if (r.status >= 400) {
        r.outcome = WebOutcome::ProtocolError;
        r.error = t.status_line.empty() ? "HTTP " + std::to_string(r.status) : t.status_line;
    } else if (t.picture) {
        std::string why;
        r.picture = decode_picture(r.body, &why);
        r.outcome = r.picture ? WebOutcome::Success : WebOutcome::DataProcessingError;
        if (!r.picture)
            r.error = why;
    } else {
        r.outcome = WebOutcome::Success;
    }
    t.client = nullptr;
    t.finished = true;
    if (t.easy) {
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
    }
    if (WebCompletion done = std::move(t.done))
        done(r);
}

}  // namespace engine
