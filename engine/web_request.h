// Web requests on one long-lived curl multi handle, moved on by a network thread and completed on
// the main thread; nothing here blocks a frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"

namespace engine {

// A URL-encoded form. Fields go out in the order they were added; a name may repeat.
class WebForm {
  public:
    WebForm& add_field(std::string name, std::string value) {
        fields_.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    WebForm& add_field(std::string name, long long value) {
        return add_field(std::move(name), std::to_string(value));
    }
    const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }
    bool empty() const { return fields_.empty(); }
    // name=value pairs joined by "&", each side percent-encoded (everything but A-Z a-z 0-9 - . _
    // ~).
    std::string encoded() const;

  private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

// Percent-encodes a text for use as one path segment or one form value.
std::string percent_encode(std::string_view text);
// Undoes percent-encoding (a "%" without two hexadecimal digits after it stays as it is).
std::string percent_decode(std::string_view text);

// How a transfer ended. An HTTP status of 400 or more is a finished transfer with a status, not a
// connection failure: the body is whatever the server sent.
enum class WebOutcome : std::uint8_t {
    InProgress,
    Success,
    ConnectionError,      // no connection, name not resolved, time-out, TLS failure, cancelled
    ProtocolError,        // the server answered with an HTTP status of 400 or more
    DataProcessingError,  // the reply arrived but could not be used (a picture that is no picture)
};
std::string_view to_string(WebOutcome o);

struct WebResponse {
    WebOutcome outcome = WebOutcome::InProgress;
    long status = 0;        // the HTTP status; 0 when no reply arrived
    std::string error;      // empty on success; the status line for an HTTP error
    std::string body;       // the reply body as received
    std::size_t bytes = 0;  // bytes of body received
    PictureRef picture;     // picture downloads only: the decoded picture, none on failure
    // What the request's prepare gave for a long reply (see WebRequestOptions::prepare); none
    // for a short one, or when prepare gave none or failed.
    std::shared_ptr<const void> prepared;
    double seconds = 0;  // real time from start to end of the transfer
    // The header lines of the final reply (not of an interim 100 Continue), names as sent; at
    // most kMaxHeaders of them are kept.
    std::vector<std::pair<std::string, std::string>> headers;
    static constexpr std::size_t kMaxHeaders = 64;

    // The value of the first header of that name (any letter case), or the empty text.
    std::string header(std::string_view name) const;
};

// The settings every transfer of a client uses.
struct WebSettings {
    long connect_timeout_seconds = 10;
    // A transfer that moves fewer than low_speed_bytes bytes a second for low_speed_seconds
    // seconds fails, so a stalled link never hangs a request for ever.
    long low_speed_seconds = 30;
    long low_speed_bytes = 1;
    // A CA bundle to verify https peers against; empty uses the system's bundle. Certificate and
    // host name verification are always on.
    std::string ca_file;
    // The largest reply body kept, after any content decoding: a reply that goes past it ends as
    // DataProcessingError and its bytes are let go, so a reply that never ends cannot grow the
    // client without bound. Pictures have their own, larger bound.
    std::size_t max_reply_bytes = 16u << 20;
    std::size_t max_picture_bytes = 32u << 20;
    // Network threads, each with its own connections; 0 takes one for every four cores, at most
    // four. Read when the client is made.
    unsigned network_threads = 0;
};

// One header sent with a request. Header values are never logged nor kept in the journal.
using WebHeader = std::pair<std::string, std::string>;

// Work on a reply's body (parsing it, say) that is done off the frame, on one of the threads
// that decode pictures, before the completion runs. It must be safe to run on any thread.
using WebPrepare = std::function<std::shared_ptr<const void>(std::string_view body)>;

struct WebRequestOptions {
    std::string label;  // what the journal calls the request ("GetAllCard", "SetOnline" ...)
    std::vector<WebHeader> headers;
    // The bound on this reply's body; 0 takes the client's setting for its kind of transfer.
    std::size_t max_body_bytes = 0;
    // Run on a reply of at least WebClient::kPrepareOffFrameBytes (a success or an HTTP error);
    // what it gives is the response's prepared. A shorter reply is read faster on the frame than
    // handed to another thread and back.
    WebPrepare prepare;
};

// What the journal keeps of a request that was sent: never a header's value.
struct SentRequest {
    std::string label;
    std::string method;  // "GET" or "POST"
    std::string url;
    std::vector<std::pair<std::string, std::string>> fields;
    std::vector<std::string> header_names;
    bool picture = false;
};

class WebClient;
struct WebTransfer;

// The caller's handle to one transfer. Dropping (or resetting) the handle of a transfer still in
// flight cancels it, so a routine that dies mid-wait takes its download with it.
class WebRequest {
  public:
    WebRequest() = default;
    explicit WebRequest(std::shared_ptr<WebTransfer> t) : t_(std::move(t)) {}
    WebRequest(WebRequest&&) noexcept = default;
    WebRequest& operator=(WebRequest&& o) noexcept;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;
    ~WebRequest() { cancel(); }

    explicit operator bool() const { return t_ != nullptr; }
    bool done() const;
    // The transfer's result; outcome InProgress until done().
    const WebResponse& response() const;
    const std::string& url() const;
    // Stops the transfer if it is still in flight (its completion never runs) and lets go of it.
    void cancel();

  private:
    std::shared_ptr<WebTransfer> t_;
};

using WebCompletion = std::function<void(const WebResponse&)>;

// The engine's web client: one curl multi handle, which keeps the connection cache, so
// sequential requests to one host reuse a connection. A thread of its own moves the transfers on
// as the network allows (and decodes pictures), so a reply waits for no frame. It registers a
// servicer with the engine; completions run there (step 2 of the frame), on the main thread, in
// the order the transfers ended. Constructing one makes it the current client until it is
// destroyed; destroying it ends every transfer as cancelled.
class WebClient {
  public:
    explicit WebClient(Engine& engine, WebSettings settings = {});
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    static WebClient* current();
    // A number no other client of this process has had, so that what is kept for one client
    // (cached downloads) is never taken for another that happens to reuse its address.
    std::uint64_t serial() const { return serial_; }

    // A GET of the address.
    WebRequest get(std::string url, WebRequestOptions options = {}, WebCompletion done = {});
    // A POST of the URL-encoded form (an empty form sends an empty body).
    WebRequest post_form(std::string url, const WebForm& form, WebRequestOptions options = {},
                         WebCompletion done = {});
    // A GET whose body is decoded as a PNG or JPEG picture when it arrives; a body that is no
    // picture ends with DataProcessingError and no picture.
    WebRequest get_picture(std::string url, WebRequestOptions options = {},
                           WebCompletion done = {});

    // Runs the completions of the transfers that ended since the last call, without waiting. The
    // engine calls this once a frame; tests may call it directly.
    void service();

    std::size_t in_flight() const;
    const WebSettings& settings() const { return settings_; }
    void set_settings(WebSettings s) { settings_ = std::move(s); }

    // The requests sent through this client, oldest first (for the driver's "requests"): every
    // one of them until kJournalLimit, then at least the latest half of that.
    const std::vector<SentRequest>& journal() const { return journal_; }
    static constexpr std::size_t kJournalLimit = 4096;

    // Internal: used by WebRequest to cancel its transfer.
    void cancel(WebTransfer& t);

    // Transfers to one scheme, host and port that run at once (each on a connection of its own);
    // the others wait their turn in the order they were asked for. Many pictures of one host come
    // at once, and a few connections carry them without opening one per picture.
    static constexpr int kConnectionsPerOrigin = 8;
    // Replies from this long on are prepared off the frame when their request asks for it.
    static constexpr std::size_t kPrepareOffFrameBytes = 4096;

  private:
    WebRequest start(std::string method, std::string url, std::string body, bool has_body,
                     bool picture, std::vector<std::pair<std::string, std::string>> fields,
                     WebRequestOptions options, WebCompletion done);
    struct Shared;
    struct Lane;
    static void run_network(Lane& lane);
    static void run_decoder(Shared& s);
    // Sets the outcome of a transfer that curl has finished; true for a picture still to decode
    // or a reply still to prepare.
    static bool end_transfer(WebTransfer& t);

    Engine& engine_;
    WebSettings settings_;
    std::unique_ptr<Shared> shared_;  // the curl multi handle and the network thread
    std::vector<std::shared_ptr<WebTransfer>> transfers_;  // in flight, main thread only
    std::vector<SentRequest> journal_;
    Engine::ServicerId servicer_{};
    WebClient* previous_ = nullptr;
    std::uint64_t serial_ = 0;
};

}  // namespace engine
