// The Beast WebSocket session of the realtime services, for plain and TLS streams.
#include <utility>  // Boost 1.74's Asio needs std::exchange declared first under C++20.

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>

#include "server/realtime/session_base.h"
#include "server/realtime/ws_endpoint.h"

namespace server::realtime {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

template <class Stream>
class WsSession final : public SessionBase {
  public:
    WsSession(std::shared_ptr<Service> service, Stream&& stream)
        : SessionBase(std::move(service)), ws_(std::move(stream)), timer_(ws_.get_executor()) {}

    void run(UpgradeRequest request) {
        beast::get_lowest_layer(ws_).expires_never();
        // Our own heartbeat ends idle sessions; Beast's handshake time-out guards the upgrade.
        websocket::stream_base::timeout t =
            websocket::stream_base::timeout::suggested(beast::role_type::server);
        t.idle_timeout = websocket::stream_base::none();
        ws_.set_option(t);
        // Messages a little past the limit are read and refused with a cause; far larger ones
        // are cut by Beast itself.
        ws_.read_message_max(settings().limits.maxMessageBytes * 4);
        ws_.binary(true);
        auto self = shared();
        request_ = std::move(request);
        asio::dispatch(ws_.get_executor(), [self] {
            self->ws_.async_accept(self->request_,
                                   [self](beast::error_code ec) { self->onAccept(ec); });
        });
    }

  protected:
    void dispatch(std::function<void()> work) override {
        asio::dispatch(ws_.get_executor(), std::move(work));
    }

    void defer(std::function<void()> work) override {
        asio::post(ws_.get_executor(), std::move(work));
    }

    void startWriting() override {
        if (writeInFlight_ || closed_)
            return;
        const std::string* next = writeFront();
        if (!next) {
            if (closing())
                closeGracefully();
            return;
        }
        writeInFlight_ = true;
        auto self = shared();
        ws_.async_write(asio::buffer(*next), [self](beast::error_code ec, std::size_t) {
            self->writeInFlight_ = false;
            if (ec)
                return self->onBroken();
            self->popWritten();
            self->startWriting();
        });
    }

    void cutTransport() override {
        if (closed_)
            return;
        closed_ = true;
        beast::error_code ec;
        beast::get_lowest_layer(ws_).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(ws_).socket().close(ec);
        timer_.cancel();
    }

  private:
    std::shared_ptr<WsSession> shared() {
        return std::static_pointer_cast<WsSession>(shared_from_this());
    }

    void onAccept(beast::error_code ec) {
        request_ = {};
        if (ec)
            return onBroken();
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().set_option(asio::ip::tcp::no_delay(true), ignored);
        read();
        tick();
    }

    void read() {
        auto self = shared();
        ws_.async_read(buffer_, [self](beast::error_code ec, std::size_t) {
            if (ec)
                return self->onReadError(ec);
            const auto data = self->buffer_.cdata();
            const std::string_view bytes(static_cast<const char*>(data.data()), data.size());
            if (bytes.size() > self->settings().limits.maxMessageBytes) {
                self->refuse("message larger than the limit");
            } else {
                self->handleFrame(bytes, self->ws_.got_text());
            }
            self->buffer_.consume(self->buffer_.size());
            if (!self->closing() && !self->closed_)
                self->read();
        });
    }

    void onReadError(beast::error_code ec) {
        if (ec == websocket::error::message_too_big) {
            // Beast has already failed the stream; the client learns the cause from the close.
            handleTransportEnd();
            return cutTransport();
        }
        onBroken();
    }

    void onBroken() {
        handleTransportEnd();
        cutTransport();
    }

    void closeGracefully() {
        if (closeStarted_ || closed_)
            return;
        closeStarted_ = true;
        auto self = shared();
        ws_.async_close(websocket::close_code::normal,
                        [self](beast::error_code) { self->cutTransport(); });
    }

    void tick() {
        if (closed_)
            return;
        const double period = std::clamp(settings().serverTimeoutSeconds / 4, 0.01, 1.0);
        timer_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(period)));
        auto self = shared();
        timer_.async_wait([self](beast::error_code ec) {
            if (ec || self->closed_)
                return;
            self->handleTick();
            self->tick();
        });
    }

    websocket::stream<Stream> ws_;
    asio::steady_timer timer_;
    beast::flat_buffer buffer_;
    UpgradeRequest request_;
    bool writeInFlight_ = false;
    bool closeStarted_ = false;
    bool closed_ = false;
};

}  // namespace

void acceptWebSocket(std::shared_ptr<Service> service, PlainStream&& stream,
                     UpgradeRequest&& request) {
    std::make_shared<WsSession<PlainStream>>(std::move(service), std::move(stream))
        ->run(std::move(request));
}

void acceptWebSocket(std::shared_ptr<Service> service, TlsStream&& stream,
                     UpgradeRequest&& request) {
    std::make_shared<WsSession<TlsStream>>(std::move(service), std::move(stream))
        ->run(std::move(request));
}

}  // namespace server::realtime
