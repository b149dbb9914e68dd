// The web client on curl multi, driven by network threads of its own: transfers start at once and
// move on whenever the network allows, not at the frame's pace; pictures are decoded by decoder
// threads. Completions are handed to the main thread, which runs them in the frame's servicing
// step.
#include "engine/web_request.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>

#include <curl/curl.h>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "engine/log.h"
#include "engine/picture_decode.h"

namespace engine {

// The state of one transfer, shared by the client (while in flight) and the caller's handle.
struct WebTransfer {
    WebClient* client = nullptr;
    CURL* easy = nullptr;
    curl_slist* header_list = nullptr;
    std::string url;
    std::string origin;    // scheme, host and port: the transfers that may share a connection
    std::size_t lane = 0;  // the network thread that moves it
    std::string status_line;
    bool picture = false;
    bool finished = false;  // main thread only
    // Set by the main thread when the caller lets go; the network thread then drops the transfer.
    std::atomic<bool> cancelled{false};
    std::size_t max_body = 0;
    bool too_large = false;
    int curl_code = CURLE_OK;
    WebCompletion done;
    WebPrepare prepare;
    WebResponse response;
    char error_buffer[CURL_ERROR_SIZE] = {};
    std::chrono::steady_clock::time_point started;

    ~WebTransfer() { free_handle(); }
    // Once curl is done with the transfer its handle goes, on the network thread, so that the
    // frame that lets go of a batch of finished transfers does not free their handles (38 of
    // them took 0.1 ms of a frame).
    void free_handle() {
        if (easy)
            curl_easy_cleanup(std::exchange(easy, nullptr));
        if (header_list)
            curl_slist_free_all(std::exchange(header_list, nullptr));
    }
};

namespace {

WebClient* g_current = nullptr;
// The decoders' niceness: a background thread's.
constexpr int kDecoderNice = 10;
std::atomic<std::uint64_t> g_serials{0};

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

// "http://host:port" of "http://host:port/path?query".
std::string origin_of(const std::string& url) {
    const std::size_t scheme = url.find("://");
    const std::size_t path = url.find_first_of("/?#", scheme == std::string::npos ? 0 : scheme + 3);
    return url.substr(0, path);
}

}  // namespace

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

// One network thread with its curl multi handle and its own connections. A burst of
// transfers (a menu's pictures) is spread over the lanes: curl's work on a loopback reply
// took one thread's whole time, and on a machine with the cores a second and third thread
// move the catalogue's pictures in well under the time of one.
struct WebClient::Lane {
    // Transfers to one origin beyond a lane's share of kConnectionsPerOrigin wait here, in the
    // order they were asked for, and go to curl as others to that origin end. curl's own limit is
    // not used: with it, curl parks the extra transfers itself and now and then leaves one parked
    // after a connection comes free, until the network thread's idle wake-up a second later.
    struct Origin {
        int running = 0;
        std::deque<std::shared_ptr<WebTransfer>> waiting;
    };
    Shared* shared = nullptr;
    CURLM* multi = nullptr;
    int per_origin = kConnectionsPerOrigin;
    // Guarded by shared->mu.
    std::vector<std::shared_ptr<WebTransfer>> to_add;
    std::vector<std::shared_ptr<WebTransfer>> to_remove;
    // Main thread only: transfers given to the lane and not yet collected or cancelled.
    std::size_t load = 0;
    // The lane's thread only (and the destructor after the thread has ended).
    std::unordered_map<WebTransfer*, std::shared_ptr<WebTransfer>> active;
    std::unordered_map<std::string, Origin> origins;
    std::thread thread;
    // With the transfer's origin entry: hands it to curl, or ends it when curl refuses.
    void launch(const std::shared_ptr<WebTransfer>& t, Origin& o);
    // A transfer that was with curl is over; the next one waiting for its origin goes in its
    // place.
    void release(WebTransfer& t);
};

// What the main thread, the network threads and the decoders share. Every field but the lanes'
// multi handles and any_ended is guarded by mu.
struct WebClient::Shared {
    std::mutex mu;
    std::vector<std::shared_ptr<WebTransfer>> ended;
    // Whether ended holds anything: the frame looks at it without the lock, so that a frame
    // with nothing to collect never makes a network thread or a decoder wait for the lock.
    std::atomic<bool> any_ended{false};
    bool stop = false;
    // Puts a transfer on one of the lane's lists; true when the lane must be woken for it. The
    // lane takes both lists at the top of its loop, and a wake-up owed for the first transfer
    // of a burst covers those added before it gets there, so a burst of 38 pictures costs a
    // wake-up or two rather than 38.
    bool hand_over(Lane& lane, std::vector<std::shared_ptr<WebTransfer>>& list,
                   std::shared_ptr<WebTransfer> t) {
        std::lock_guard lock(mu);
        const bool idle = lane.to_add.empty() && lane.to_remove.empty();
        list.push_back(std::move(t));
        return idle;
    }
    // With mu held: the transfer is over and waits for the frame to collect it.
    void end(std::shared_ptr<WebTransfer> t) {
        ended.push_back(std::move(t));
        any_ended.store(true, std::memory_order_release);
    }
    // Pictures (and long replies to prepare) waiting for a decoder. Decoding takes longer than a
    // loopback download, so every core but the frame's shares it (at most sixteen threads) and a
    // batch of pictures is not decoded one after another. A phone has eight cores or fewer; on a
    // bigger machine the catalogue's 38 pictures came in 0.4-0.8 ms sooner with fourteen decoders
    // than with eight.
    std::deque<std::shared_ptr<WebTransfer>> to_decode;
    std::condition_variable decode_wanted;
    std::vector<std::thread> decoders;

    std::vector<std::unique_ptr<Lane>> lanes;
};

WebClient::WebClient(Engine& engine, WebSettings settings)
    : engine_(engine),
      settings_(std::move(settings)),
      shared_(std::make_unique<Shared>()),
      serial_(++g_serials) {
    ensure_curl_global();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Each lane keeps its share of the connections to one origin, so that all of them together
    // keep to kConnectionsPerOrigin.
    const unsigned wanted =
        settings_.network_threads ? settings_.network_threads : std::min(cores / 4, 4u);
    const unsigned lanes = std::clamp(wanted, 1u, static_cast<unsigned>(kConnectionsPerOrigin));
    for (unsigned i = 0; i < lanes; ++i) {
        auto lane = std::make_unique<Lane>();
        lane->shared = shared_.get();
        lane->per_origin = std::max(1, kConnectionsPerOrigin / static_cast<int>(lanes));
        lane->multi = curl_multi_init();
        if (!lane->multi) {
            for (auto& made : shared_->lanes)
                curl_multi_cleanup(made->multi);
            throw std::runtime_error("curl_multi_init failed: the web client cannot start");
        }
        shared_->lanes.push_back(std::move(lane));
    }
    for (auto& lane : shared_->lanes)
        lane->thread = std::thread([l = lane.get()] { run_network(*l); });
    for (unsigned i = 0; i < std::clamp(cores - 1, 1u, 16u); ++i)
        shared_->decoders.emplace_back([s = shared_.get()] { run_decoder(*s); });
    servicer_ = engine_.add_servicer([this] { service(); });
    previous_ = g_current;
    g_current = this;
}

WebClient::~WebClient() {
    engine_.remove_servicer(servicer_);
    {
        std::lock_guard lock(shared_->mu);
        shared_->stop = true;
    }
    for (auto& lane : shared_->lanes)
        curl_multi_wakeup(lane->multi);
    shared_->decode_wanted.notify_all();
    for (auto& lane : shared_->lanes)
        lane->thread.join();
    for (std::thread& d : shared_->decoders)
        d.join();
    for (auto& lane : shared_->lanes) {
        for (auto& [raw, t] : lane->active)
            curl_multi_remove_handle(lane->multi, t->easy);
        lane->active.clear();
        lane->origins.clear();
    }
    for (auto& t : transfers_) {
        t->client = nullptr;
        t->finished = true;
        t->done = nullptr;
        t->response.outcome = WebOutcome::ConnectionError;
        t->response.error = "cancelled: the web client was shut down";
        t->response.body.clear();
        t->response.picture.reset();
    }
    transfers_.clear();
    for (auto& lane : shared_->lanes)
        curl_multi_cleanup(lane->multi);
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
    t->origin = origin_of(t->url);
    t->picture = picture;
    t->done = std::move(done);
    t->prepare = std::move(options.prepare);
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
    // Offers every content coding curl can decode (gzip among them), so that a server may
    // compress a long reply; the body handed on is the decoded one, and the bound below applies
    // to it, so a small compressed reply cannot unfold into gigabytes.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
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

    // The least loaded lane, the first on a tie: one request after another keeps to the first
    // lane and its connection, and a burst is spread over all of them.
    std::size_t pick = 0;
    for (std::size_t i = 1; i < shared_->lanes.size(); ++i)
        if (shared_->lanes[i]->load < shared_->lanes[pick]->load)
            pick = i;
    Lane& lane = *shared_->lanes[pick];
    t->lane = pick;
    ++lane.load;
    transfers_.push_back(t);
    if (shared_->hand_over(lane, lane.to_add, t))
        curl_multi_wakeup(lane.multi);
    return WebRequest(std::move(t));
}

void WebClient::cancel(WebTransfer& t) {
    // The network thread may still be moving the transfer: it is only marked here, and the
    // network thread takes it out of curl. A transfer that has ended but whose completion has not
    // run yet is dropped in service() by the same mark.
    t.client = nullptr;
    t.finished = true;
    t.done = nullptr;
    t.cancelled = true;
    auto it = std::find_if(transfers_.begin(), transfers_.end(),
                           [&](const auto& p) { return p.get() == &t; });
    if (it == transfers_.end())
        return;
    std::shared_ptr<WebTransfer> keep = *it;
    transfers_.erase(it);
    Lane& lane = *shared_->lanes[t.lane];
    --lane.load;
    if (shared_->hand_over(lane, lane.to_remove, std::move(keep)))
        curl_multi_wakeup(lane.multi);
}

std::size_t WebClient::in_flight() const {
    return transfers_.size();
}

void WebClient::service() {
    if (!shared_->any_ended.load(std::memory_order_acquire))
        return;
    std::vector<std::shared_ptr<WebTransfer>> ended;
    {
        std::lock_guard lock(shared_->mu);
        ended.swap(shared_->ended);
        shared_->any_ended.store(false, std::memory_order_relaxed);
    }
    // A completion may start new requests or cancel others, which changes transfers_; those
    // cancelled by an earlier completion of this same batch are skipped by their mark.
    for (auto& t : ended) {
        if (t->cancelled)
            continue;
        std::erase_if(transfers_, [&](const auto& p) { return p == t; });
        --shared_->lanes[t->lane]->load;
        t->client = nullptr;
        t->finished = true;
        if (WebCompletion done = std::move(t->done))
            done(t->response);
    }
}

void WebClient::run_network(Lane& lane) {
    Shared& s = *lane.shared;
    for (;;) {
        std::vector<std::shared_ptr<WebTransfer>> add, remove;
        {
            std::lock_guard lock(s.mu);
            if (s.stop)
                return;
            add.swap(lane.to_add);
            remove.swap(lane.to_remove);
        }
        for (auto& t : add) {
            if (t->cancelled)
                continue;
            Lane::Origin& o = lane.origins[t->origin];
            if (o.running < lane.per_origin)
                lane.launch(t, o);
            else
                o.waiting.push_back(t);
        }
        // A cancelled transfer still waiting is dropped when its turn comes.
        for (auto& t : remove) {
            if (auto it = lane.active.find(t.get()); it != lane.active.end()) {
                curl_multi_remove_handle(lane.multi, t->easy);
                lane.active.erase(it);
                lane.release(*t);
            }
            t->free_handle();
        }
        int running = 0;
        curl_multi_perform(lane.multi, &running);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(lane.multi, &queued)) {
            if (msg->msg != CURLMSG_DONE)
                continue;
            WebTransfer* raw = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
            auto it = lane.active.find(raw);
            if (it == lane.active.end())
                continue;
            std::shared_ptr<WebTransfer> t = std::move(it->second);
            lane.active.erase(it);
            t->curl_code = static_cast<int>(msg->data.result);
            curl_multi_remove_handle(lane.multi, t->easy);
            lane.release(*t);
            // A picture, or a long reply to prepare, goes to the decoders, off the frame and off
            // this thread; a cancelled one is not decoded.
            const bool decode = !t->cancelled && end_transfer(*t);
            t->free_handle();
            std::lock_guard lock(s.mu);
            if (decode) {
                s.to_decode.push_back(std::move(t));
                s.decode_wanted.notify_one();
            } else {
                s.end(std::move(t));
            }
        }
        // Sleeps until a socket is ready, curl's own time-out comes, or the main thread wakes
        // it with new work.
        curl_multi_poll(lane.multi, nullptr, 0, 1000, nullptr);
    }
}

void WebClient::Lane::launch(const std::shared_ptr<WebTransfer>& t, Origin& o) {
    CURLMcode rc = curl_multi_add_handle(multi, t->easy);
    if (rc != CURLM_OK) {
        t->curl_code = CURLE_FAILED_INIT;
        snprintf(t->error_buffer, sizeof t->error_buffer, "%s", curl_multi_strerror(rc));
        end_transfer(*t);
        std::lock_guard lock(shared->mu);
        shared->end(t);
        return;
    }
    ++o.running;
    active.emplace(t.get(), t);
}

void WebClient::Lane::release(WebTransfer& t) {
    auto it = origins.find(t.origin);
    if (it == origins.end())
        return;
    Origin& o = it->second;
    --o.running;
    while (!o.waiting.empty() && o.running < per_origin) {
        std::shared_ptr<WebTransfer> next = std::move(o.waiting.front());
        o.waiting.pop_front();
        if (!next->cancelled)
            launch(next, o);
    }
    if (o.running == 0 && o.waiting.empty())
        origins.erase(it);
}

void WebClient::run_decoder(Shared& s) {
#if defined(__linux__)
    // Decoding is background work: the frame, the network threads and the rest of the device
    // come first, and the decoders take the cores they leave (as a phone's picture loaders run
    // theirs). On one machine with the server, a cold start's pictures came in about 0.15 ms
    // sooner so.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kDecoderNice);
#endif
    for (;;) {
        std::shared_ptr<WebTransfer> t;
        {
            std::unique_lock lock(s.mu);
            s.decode_wanted.wait(lock, [&] { return s.stop || !s.to_decode.empty(); });
            if (s.stop)
                return;
            t = std::move(s.to_decode.front());
            s.to_decode.pop_front();
        }
        if (t->cancelled) {
            // Dropped by its caller meanwhile: nobody wants the work.
        } else if (t->picture) {
            WebResponse& r = t->response;
            std::string why;
            r.picture = decode_picture(r.body, &why);
            r.outcome = r.picture ? WebOutcome::Success : WebOutcome::DataProcessingError;
            if (!r.picture)
                r.error = why;
        } else {
            // A prepare that fails leaves the reply as it came, for the completion to read.
            try {
                t->response.prepared = t->prepare(t->response.body);
            } catch (const std::exception& e) {
                log_error("preparing the reply of " + t->url + " failed: " + e.what());
            }
        }
        std::lock_guard lock(s.mu);
        s.end(std::move(t));
    }
}

bool WebClient::end_transfer(WebTransfer& t) {
    WebResponse& r = t.response;
    const int curl_code = t.curl_code;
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
        return true;
    } else {
        r.outcome = WebOutcome::Success;
    }
    return t.prepare && r.body.size() >= kPrepareOffFrameBytes &&
           (r.outcome == WebOutcome::Success || r.outcome == WebOutcome::ProtocolError);
}

}  // namespace engine
