// The bare WebSocket peer of the malformed-input tests, on Beast.
#include "raw_peer.h"

#include <utility>  // Boost 1.74's Asio needs std::exchange declared first under C++20.

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace tests {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// The io_context runs only inside read(); connecting, the handshake and writes block without it.
// It is declared before the stream that uses it, so it is destroyed after it.
struct RawPeer::Impl {
    asio::io_context io;
    websocket::stream<beast::tcp_stream> ws{io};
    beast::flat_buffer buffer;
};

RawPeer::RawPeer(int port, const std::string& path, int receiveBuffer)
    : impl_(std::make_unique<Impl>()) {
    // The size must be set before connecting, since TCP settles its window scaling in the
    // handshake, so the socket is opened by hand here.
    if (receiveBuffer > 0) {
        auto& sock = beast::get_lowest_layer(impl_->ws).socket();
        sock.open(tcp::v4());
        sock.set_option(asio::socket_base::receive_buffer_size(receiveBuffer));
    }
    beast::get_lowest_layer(impl_->ws).connect(
        tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
    // A message over 1 MiB fails the read, which marks the peer closed.
    impl_->ws.read_message_max(1024 * 1024);
    impl_->ws.handshake("127.0.0.1:" + std::to_string(port), path);
    impl_->ws.binary(true);
}

RawPeer::~RawPeer() {
    beast::error_code ec;
    // Drops the TCP connection with no WebSocket close handshake; the error_code overload keeps
    // the destructor from throwing.
    beast::get_lowest_layer(impl_->ws).socket().close(ec);
}

void RawPeer::sendBinary(const std::string& bytes) {
    beast::error_code ec;
    impl_->ws.binary(true);
    // A failed write is not reported here; a lost connection shows at the next read().
    impl_->ws.write(asio::buffer(bytes), ec);
}

void RawPeer::sendText(const std::string& text) {
    beast::error_code ec;
    impl_->ws.text(true);
    impl_->ws.write(asio::buffer(text), ec);
    impl_->ws.binary(true);
}

std::string RawPeer::hello(const std::string& token, const std::string& appId,
                           const std::string& extraNick) {
    const bool rooms = appId.find("rooms") != std::string::npos;
    // The declared count must match the fields written: four with the nick for a rooms id, three
    // for one such as "duelvane-chat".
    net::Writer w(net::Op::Hello, 1, rooms ? 4 : 3);
    w.str(token).str(appId).str("v1");
    if (rooms)
        w.str(extraNick);
    sendBinary(w.finish());
    auto reply = read();
    if (!reply)
        return "";
    net::Reader r(*reply, net::Limits{});
    if (r.op() != static_cast<std::uint32_t>(net::Op::Welcome))
        return "";
    return r.str(0);
}

std::string RawPeer::helloResumable(const std::string& token, std::string& sessionId,
                                    std::string& secret) {
    net::Writer w(net::Op::Hello, 1, 5);
    w.str(token).str("duelvane-rooms").str("v1").str("raw").boolean(true);
    sendBinary(w.finish());
    auto reply = read();
    if (!reply)
        return "";
    net::Reader r(*reply, net::Limits{});
    // Fields 2 and 3 are read only if present; on any refusal the caller's sessionId and secret
    // stay unchanged.
    if (r.op() != static_cast<std::uint32_t>(net::Op::Welcome) || r.fieldCount() < 4)
        return "";
    sessionId = r.str(2);
    secret = r.str(3);
    return r.str(0);
}

std::optional<std::string> RawPeer::resume(const std::string& token, const std::string& sessionId,
                                           const std::string& secret, std::uint64_t lastReceived) {
    net::Writer w(net::Op::Resume, 0, 4);
    // lastReceived tells the server how far this peer has read: 2 after WELCOME and LOBBY_JOINED,
    // for instance.
    w.str(token).str(sessionId).str(secret).u64(lastReceived);
    sendBinary(w.finish());
    return read();
}

std::optional<std::string> RawPeer::read(std::chrono::milliseconds timeout) {
    if (closed_)
        return std::nullopt;
    std::optional<std::string> out;
    bool done = false;
    // async_read appends to the buffer, so the previous message must go first or the two would
    // come back joined.
    impl_->buffer.consume(impl_->buffer.size());
    impl_->ws.async_read(impl_->buffer, [&](beast::error_code ec, std::size_t) {
        done = true;
        if (ec) {
            closed_ = true;
            return;
        }
        const auto data = impl_->buffer.cdata();
        out = std::string(static_cast<const char*>(data.data()), data.size());
    });
    // The context stops when it runs out of work, so without a restart the second read() would
    // return at once.
    impl_->io.restart();
    impl_->io.run_for(timeout);
    if (!done) {
        // A read that timed out leaves the stream unusable; the peer counts as closed from here.
        beast::get_lowest_layer(impl_->ws).socket().cancel();
        // The handler refers to this call's locals, so the cancelled read has to complete before
        // the function returns.
        impl_->io.restart();
        impl_->io.run();
        closed_ = true;
        return std::nullopt;
    }
    return out;
}

std::string RawPeer::readDisconnectCause() {
    while (auto m = read()) {
        try {
            // A message the Reader rejects is skipped and the wait goes on.
            net::Reader r(*m, net::Limits{});
            if (r.op() == static_cast<std::uint32_t>(net::Op::Disconnect)) {
                const std::string cause = r.str(0);
                // The server closes after DISCONNECT; reading on proves it.
                while (read(std::chrono::milliseconds(2000))) {
                }
                return cause;
            }
        } catch (const net::ProtocolViolation&) {
        }
    }
    // Also reached when a single read() times out, not just on a close.
    return "";
}

}  // namespace tests
