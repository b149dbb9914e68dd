// The WebSocket upgrade of the realtime connections, and the Beast transport of TLS streams (and
// of plain streams on executors other than a listener's strands).
#include <utility>  // Boost 1.74's Asio needs std::exchange declared first under C++20.

#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <unistd.h>

#include "server/realtime/frame_transport.h"
#include "server/realtime/session.h"
#include "server/realtime/ws_endpoint.h"

namespace server::realtime {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// A plain connection's socket bound to its strand's own type, for Beast's answer to the upgrade
// request; the framed transport takes the socket over after it.
using StrandExecutor = asio::strand<asio::io_context::executor_type>;
using StrandSocket = asio::basic_stream_socket<asio::ip::tcp, StrandExecutor>;

// The TCP socket under a stream's lowest layer: a tcp_stream's own socket, or the socket itself.
template <class Lowest>
auto& tcpSocket(Lowest& lowest) {
    if constexpr (requires { lowest.socket(); })
        return lowest.socket();
    else
        return lowest;
}

// One connection. Every handler runs on the stream's strand; the session it carries may change
// once, when the connection's first message resumes an earlier session.
template <class Stream>
class WsTransport final : public Transport,
                          public std::enable_shared_from_this<WsTransport<Stream>> {
  public:
    WsTransport(std::shared_ptr<Service> service, Stream&& stream)
        : ws_(std::move(stream)), service_(std::move(service)) {}

    void run(UpgradeRequest request) {
        if constexpr (requires { beast::get_lowest_layer(ws_).expires_never(); })
            beast::get_lowest_layer(ws_).expires_never();
        // The session's own heartbeat ends idle sessions; Beast's handshake time-out guards the
        // upgrade.
        websocket::stream_base::timeout t =
            websocket::stream_base::timeout::suggested(beast::role_type::server);
        t.idle_timeout = websocket::stream_base::none();
        ws_.set_option(t);
        // Messages a little past the limit are read and refused with a cause; far larger ones
        // are cut by Beast itself.
        ws_.read_message_max(service_->settings().limits.maxMessageBytes * 4);
        ws_.binary(true);
        auto self = this->shared_from_this();
        request_ = std::move(request);
        asio::dispatch(ws_.get_executor(), [self] {
            self->ws_.async_accept(self->request_,
                                   [self](beast::error_code ec) { self->onAccept(ec); });
        });
    }

    void kick() override {
        asio::dispatch(ws_.get_executor(), [self = this->shared_from_this()] { self->write(); });
    }

    void cut() override {
        asio::post(ws_.get_executor(), [self = this->shared_from_this()] { self->cutNow(); });
    }

    void adopt(std::shared_ptr<Session> session, std::uint64_t gen) override {
        session_ = std::move(session);
        gen_ = gen;
    }

  private:
    void onAccept(beast::error_code ec) {
        request_ = {};
        if (ec)
            return cutNow();
        beast::error_code ignored;
        tcpSocket(beast::get_lowest_layer(ws_)).set_option(asio::ip::tcp::no_delay(true), ignored);
        session_ = std::make_shared<Session>(service_, ws_.get_executor());
        gen_ = 1;
        session_->start(this->shared_from_this());
        read();
    }

    void read() {
        auto self = this->shared_from_this();
        ws_.async_read(buffer_, [self](beast::error_code ec, std::size_t) {
            if (ec)
                return self->onBroken();
            const auto data = self->buffer_.cdata();
            const std::string_view bytes(static_cast<const char*>(data.data()), data.size());
            // The session may change inside handleFrame (a resume); the old one is kept alive
            // until the call returns.
            std::shared_ptr<Session> s = self->session_;
            if (bytes.size() > s->settings().limits.maxMessageBytes)
                s->refuse(self->gen_, "message larger than the limit");
            else
                s->handleFrame(self->gen_, bytes, self->ws_.got_text());
            self->buffer_.consume(self->buffer_.size());
            if (!self->closed_ && !self->session_->closing())
                self->read();
        });
    }

    void write() {
        if (writeInFlight_ || closed_ || !session_)
            return;
        std::shared_ptr<const std::string> next = session_->nextWrite(gen_);
        if (!next) {
            if (session_->closing())
                closeGracefully();
            return;
        }
        writeInFlight_ = true;
        auto self = this->shared_from_this();
        ws_.async_write(asio::buffer(*next), [self, next](beast::error_code ec, std::size_t) {
            self->writeInFlight_ = false;
            if (ec)
                return self->onBroken();
            self->session_->written(self->gen_);
            self->write();
        });
    }

    void onBroken() {
        if (session_)
            session_->handleTransportEnd(gen_);
        cutNow();
    }

    void cutNow() {
        if (closed_)
            return;
        closed_ = true;
        beast::error_code ec;
        auto& socket = tcpSocket(beast::get_lowest_layer(ws_));
        socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
        socket.close(ec);
    }

    void closeGracefully() {
        if (closeStarted_ || closed_)
            return;
        closeStarted_ = true;
        auto self = this->shared_from_this();
        ws_.async_close(websocket::close_code::normal,
                        [self](beast::error_code) { self->cutNow(); });
    }

    websocket::stream<Stream> ws_;
    std::shared_ptr<Service> service_;
    std::shared_ptr<Session> session_;
    std::uint64_t gen_ = 0;
    beast::flat_buffer buffer_;
    UpgradeRequest request_;
    bool writeInFlight_ = false;
    bool closeStarted_ = false;
    bool closed_ = false;
};

// The upgrade of a plain connection on a listener's loop: Beast answers the request, then the
// socket leaves Beast for the framed transport of that loop.
class PlainUpgrade final : public std::enable_shared_from_this<PlainUpgrade> {
  public:
    PlainUpgrade(std::shared_ptr<Service> service, StrandSocket&& socket, UpgradeRequest&& request)
        : ws_(std::move(socket)), service_(std::move(service)), request_(std::move(request)) {}

    void run() {
        // Beast's handshake time-out guards the upgrade; the session's heartbeat the rest.
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        auto self = shared_from_this();
        asio::dispatch(ws_.get_executor(), [self] {
            self->ws_.async_accept(self->request_,
                                   [self](beast::error_code ec) { self->onAccept(ec); });
        });
    }

  private:
    void onAccept(beast::error_code ec) {
        request_ = {};
        auto& socket = ws_.next_layer();
        if (ec) {
            socket.close(ec);
            return;
        }
        socket.set_option(asio::ip::tcp::no_delay(true), ec);
        asio::io_context& loop =
            static_cast<asio::io_context&>(socket.get_executor().get_inner_executor().context());
        const int fd = socket.release(ec);
        if (ec) {
            socket.close(ec);
            return;
        }
        serveFramed(service_, loop, fd);
    }

    websocket::stream<StrandSocket> ws_;
    std::shared_ptr<Service> service_;
    UpgradeRequest request_;
};

}  // namespace

void acceptWebSocket(std::shared_ptr<Service> service, PlainStream&& stream,
                     UpgradeRequest&& request) {
    // The listener accepts on strands of one io_context; the socket moves onto that same strand
    // under its concrete type for the upgrade, then to the framed transport of that io_context.
    // Any other executor keeps the generic Beast stream.
    const auto* strand = stream.get_executor().target<StrandExecutor>();
    if (!strand) {
        std::make_shared<WsTransport<PlainStream>>(std::move(service), std::move(stream))
            ->run(std::move(request));
        return;
    }
    const StrandExecutor executor = *strand;
    asio::ip::tcp::socket plain = stream.release_socket();
    beast::error_code ec;
    const asio::ip::tcp protocol = plain.local_endpoint(ec).protocol();
    if (ec)
        return;  // The peer is gone already; the socket closes with `plain`.
    const auto handle = plain.release(ec);
    if (ec)
        return;
    StrandSocket socket(executor);
    socket.assign(protocol, handle, ec);
    if (ec) {
        ::close(handle);  // Not taken by the reactor (out of memory for its bookkeeping).
        return;
    }
    std::make_shared<PlainUpgrade>(std::move(service), std::move(socket), std::move(request))
        ->run();
}

void acceptWebSocket(std::shared_ptr<Service> service, TlsStream&& stream,
                     UpgradeRequest&& request) {
    std::make_shared<WsTransport<TlsStream>>(std::move(service), std::move(stream))
        ->run(std::move(request));
}

}  // namespace server::realtime
