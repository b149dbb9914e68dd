// The Beast WebSocket client link, plain and TLS, with certificate verification always on.
#include <utility>  // Boost 1.74 needs std::exchange declared first under C++20.

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <deque>

#include "net/link.h"
#include "net/reactor_impl.h"

namespace net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Stream is the transport under the WebSocket layer: a tcp_stream, or an ssl_stream around one.
// The link must be owned by a shared_ptr before start(), because shared_from_this() needs an
// owner.
template <class Stream>
class WsLink final : public Link, public std::enable_shared_from_this<WsLink<Stream>> {
  public:
    // The trailing arguments build the transport: the I/O context alone for plain TCP, the I/O
    // context and the TLS context for wss.
    template <class... StreamArgs>
    WsLink(asio::io_context& io, Url url, LinkSettings settings, LinkCallbacks callbacks,
           StreamArgs&&... streamArgs)
        : resolver_(io),
          ws_(std::forward<StreamArgs>(streamArgs)...),
          url_(std::move(url)),
          settings_(std::move(settings)),
          cb_(std::move(callbacks)) {}

    void start(std::shared_ptr<asio::ssl::context> tls) {
        // Holds the TLS context for as long as the link exists; null on a plain link.
        tls_ = std::move(tls);
        auto self = this->shared_from_this();
        resolver_.async_resolve(url_.host, url_.port,
                                [self](beast::error_code ec, tcp::resolver::results_type r) {
                                    self->onResolved(ec, std::move(r));
                                });
    }

    using Link::send;
    void send(std::shared_ptr<const std::string> bytes) override {
        if (done_)
            return;
        // The message being written still counts, as it leaves the queue only on completion. With
        // a limit of 2, a third send while two are queued is dropped and the link ends as Lost.
        if (queue_.size() >= settings_.maxQueuedMessages) {
            // The server does not read. Reported from the reactor, never inside the caller.
            auto self = this->shared_from_this();
            return asio::post(lowest().get_executor(), [self] { self->end(LinkEnd::Lost); });
        }
        queue_.push_back(std::move(bytes));
        // Before the upgrade finishes, messages just wait and the handshake handler starts the
        // first write. Beast allows one write at a time, so during a write the completion handler
        // picks up the next message.
        if (open_ && !writing_)
            write();
    }

    // The callbacks are kept (a callback may be running right now); done_ silences them.
    void close() override {
        if (done_)
            return;
        done_ = true;
        // Nothing can be said politely before the upgrade, so the socket is closed; pending
        // handlers then find done_ set and return.
        if (!open_)
            return hardClose();
        // A running write finishes the queue first. After send(bye) and close(), write()'s handler
        // pops the message, finds the queue empty and only then starts the closing handshake.
        closeAfterWrites_ = true;
        if (!writing_)
            politeClose();
    }

    void abort() override {
        // Drops queued messages and skips the closing handshake; the owner gets no callback.
        done_ = true;
        hardClose();
    }

    bool bytesWaiting() const override {
        beast::error_code ec;
        auto& sock = const_cast<WsLink*>(this)->lowest().socket();
        // Looks at the raw socket, so on TLS these are still encrypted bytes, and true does not
        // promise a whole message. available() must run before ec is tested, because it sets it.
        return sock.is_open() && sock.available(ec) > 0 && !ec;
    }

  private:
    beast::tcp_stream& lowest() { return beast::get_lowest_layer(ws_); }

    void onResolved(beast::error_code ec, tcp::resolver::results_type results) {
        if (done_)
            return;
        if (ec)
            return end(LinkEnd::ConnectFailed);
        auto self = this->shared_from_this();
        lowest().async_connect(results, [self](beast::error_code ec2, const tcp::endpoint&) {
            self->onConnected(ec2);
        });
    }

    void onConnected(beast::error_code ec) {
        if (done_)
            return;
        if (ec)
            return end(LinkEnd::ConnectFailed);
        beast::error_code ignored;
        // Sends small messages without waiting to batch them. A failure costs only latency, so it
        // is ignored.
        lowest().socket().set_option(tcp::no_delay(true), ignored);
        // Has to be a compile-time branch: a plain tcp_stream has no TLS handle or handshake to
        // compile against.
        if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
            upgrade();
        } else {
            // Server name indication and host-name checking, on top of the chain verification.
            if (!SSL_set_tlsext_host_name(ws_.next_layer().native_handle(), url_.host.c_str()))
                return end(LinkEnd::ConnectFailed);
            ws_.next_layer().set_verify_callback(asio::ssl::host_name_verification(url_.host));
            auto self = this->shared_from_this();
            ws_.next_layer().async_handshake(asio::ssl::stream_base::client,
                                             [self](beast::error_code ec2) {
                                                 if (self->done_)
                                                     return;
                                                 if (ec2)
                                                     return self->end(LinkEnd::ConnectFailed);
                                                 self->upgrade();
                                             });
        }
    }

    void upgrade() {
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
        // A larger incoming message fails the read, which ends the link as Lost.
        ws_.read_message_max(settings_.maxMessageBytes);
        ws_.binary(true);
        auto self = this->shared_from_this();
        ws_.async_handshake(url_.host + ":" + url_.port, url_.path, [self](beast::error_code ec) {
            if (self->done_)
                return;
            if (ec)
                return self->end(LinkEnd::ConnectFailed);
            // Set before the callback so that a send() inside opened() can start writing at once.
            self->open_ = true;
            if (self->cb_.opened)
                self->cb_.opened();
            // opened() may have closed the link, in which case no read may start. It may also have
            // started a write, hence the writing_ test below.
            if (self->done_)
                return;
            self->read();
            if (!self->queue_.empty() && !self->writing_)
                self->write();
        });
    }

    void read() {
        auto self = this->shared_from_this();
        ws_.async_read(buffer_, [self](beast::error_code ec, std::size_t) {
            if (self->done_)
                return;
            if (ec) {
                // Closed means the server completed a WebSocket close; other read errors, such as
                // a reset connection, count as Lost.
                return self->end(ec == websocket::error::closed ? LinkEnd::Closed : LinkEnd::Lost);
            }
            // The view handed to the callback points into buffer_ and dies at consume() below, so
            // a receiver that keeps the message must copy it.
            const auto data = self->buffer_.cdata();
            if (self->cb_.message)
                self->cb_.message(
                    std::string_view(static_cast<const char*>(data.data()), data.size()),
                    self->ws_.got_text());
            // Without this the next message would be appended to the old one and delivered
            // together with it.
            self->buffer_.consume(self->buffer_.size());
            if (!self->done_)
                self->read();
        });
    }

    void write() {
        writing_ = true;
        auto self = this->shared_from_this();
        // The front entry stays queued until the handler runs, because async_write does not copy
        // the bytes.
        ws_.async_write(asio::buffer(*queue_.front()), [self](beast::error_code ec, std::size_t) {
            self->writing_ = false;
            if (ec) {
                if (!self->done_)
                    self->end(LinkEnd::Lost);
                return self->hardClose();
            }
            self->queue_.pop_front();
            // done_ is not tested here on purpose of the polite close: messages queued before
            // close() still go out.
            if (!self->queue_.empty())
                return self->write();
            if (self->closeAfterWrites_)
                self->politeClose();
        });
    }

    void politeClose() {
        closeAfterWrites_ = false;
        auto self = this->shared_from_this();
        // The limit covers transfers begun after it is set, so it must come before async_close().
        lowest().expires_after(std::chrono::seconds(2));
        ws_.async_close(websocket::close_code::normal,
                        [self](beast::error_code) { self->hardClose(); });
    }

    // May run more than once, as errors land in ec and are dropped. Its callers have done_ set by
    // then, so the handlers it cancels report nothing.
    void hardClose() {
        beast::error_code ec;
        resolver_.cancel();
        lowest().socket().shutdown(tcp::socket::shutdown_both, ec);
        lowest().socket().close(ec);
    }

    void end(LinkEnd how) {
        if (done_)
            return;
        done_ = true;
        hardClose();
        // Called through a local copy, which stays valid whatever the callback does to the link.
        // done_ is already set, so send() or close() from inside it does nothing.
        auto ended = cb_.ended;
        if (ended)
            ended(how);
    }

    tcp::resolver resolver_;
    websocket::stream<Stream> ws_;
    Url url_;
    LinkSettings settings_;
    LinkCallbacks cb_;
    std::shared_ptr<asio::ssl::context> tls_;
    beast::flat_buffer buffer_;
    // While writing_ is set, the front entry is the one on the wire.
    std::deque<std::shared_ptr<const std::string>> queue_;
    bool open_ = false;
    bool writing_ = false;
    // Set once and never cleared; after it, the only callback still made is the ended call in
    // end().
    bool done_ = false;
    bool closeAfterWrites_ = false;
};

std::shared_ptr<asio::ssl::context> makeTlsContext(const LinkSettings& settings) {
    auto ctx = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
    ctx->set_verify_mode(asio::ssl::verify_peer);
    // A configured CA file is used instead of the system's certificates, not in addition. Loading
    // throws if it fails, which openLink() turns into a failed connect.
    if (settings.caFile.empty())
        ctx->set_default_verify_paths();
    else
        ctx->load_verify_file(settings.caFile);
    return ctx;
}

}  // namespace

// Returns a link that is already started, or null when the TLS context cannot be built. Results
// arrive later through the callbacks, not during this call.
std::shared_ptr<Link> openLink(Reactor& reactor, const Url& url, const LinkSettings& settings,
                               LinkCallbacks callbacks) {
    asio::io_context& io = reactor.impl().io;
    if (!url.tls) {
        auto link = std::make_shared<WsLink<beast::tcp_stream>>(io, url, settings,
                                                                std::move(callbacks), io);
        link->start(nullptr);
        return link;
    }
    std::shared_ptr<asio::ssl::context> ctx;
    try {
        ctx = makeTlsContext(settings);
    } catch (const std::exception&) {
        // An unreadable CA file fails the connect; verification is never skipped instead.
        auto fail = std::make_shared<LinkCallbacks>(std::move(callbacks));
        // Posted so that the failure arrives from the reactor, like one of a real link, and not
        // before openLink() has returned.
        asio::post(io, [fail] {
            if (fail->ended)
                fail->ended(LinkEnd::ConnectFailed);
        });
        return nullptr;
    }
    using TlsStream = beast::ssl_stream<beast::tcp_stream>;
    auto link =
        std::make_shared<WsLink<TlsStream>>(io, url, settings, std::move(callbacks), io, *ctx);
    link->start(ctx);
    return link;
}

}  // namespace net
