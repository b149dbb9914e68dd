// The in-process realtime host: accepts, reads the upgrade request and hands it to a service.
#include "test_host.h"

#include <utility>  // Boost 1.74 needs std::exchange declared first under C++20.

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>

#include <thread>
#include <vector>

#include "server/chat/chat_service.h"
#include "server/realtime/ws_endpoint.h"
#include "server/rooms/room_service.h"

namespace tests {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

std::optional<std::string> testVerifier(std::string_view token) {
    constexpr std::string_view prefix = "test-token:";
    if (token.substr(0, prefix.size()) != prefix || token.size() == prefix.size())
        return std::nullopt;
    return std::string(token.substr(prefix.size()));
}

}  // namespace

struct TestHost::Impl {
    HostOptions options;
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::unique_ptr<asio::ssl::context> tls;
    std::shared_ptr<server::rooms::RoomService> rooms;
    std::shared_ptr<server::chat::ChatService> chat;
    std::vector<std::thread> threads;

    template <class Stream>
    void readUpgrade(std::shared_ptr<Stream> stream) {
        auto buffer = std::make_shared<beast::flat_buffer>();
        auto req = std::make_shared<server::realtime::UpgradeRequest>();
        http::async_read(
            *stream, *buffer, *req, [this, stream, buffer, req](beast::error_code ec, std::size_t) {
                if (ec)
                    return;
                std::shared_ptr<server::realtime::Service> svc;
                if (req->target() == "/rooms")
                    svc = rooms;
                if (req->target() == "/chat")
                    svc = chat;
                if (!svc || !beast::websocket::is_upgrade(*req))
                    return;
                server::realtime::acceptWebSocket(svc, std::move(*stream), std::move(*req));
            });
    }

    void accept() {
        acceptor.async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket s) {
            if (ec)
                return;
            if (tls) {
                auto stream = std::make_shared<server::realtime::TlsStream>(std::move(s), *tls);
                stream->async_handshake(asio::ssl::stream_base::server,
                                        [this, stream](beast::error_code e) {
                                            if (!e)
                                                readUpgrade(stream);
                                        });
            } else {
                readUpgrade(std::make_shared<server::realtime::PlainStream>(std::move(s)));
            }
            accept();
        });
    }
};

TestHost::TestHost(HostOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    const auto& o = impl_->options;
    impl_->rooms = std::make_shared<server::rooms::RoomService>(o.settings, testVerifier);
    impl_->chat = std::make_shared<server::chat::ChatService>(o.settings, testVerifier);
    if (!o.certFile.empty()) {
        impl_->tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
        impl_->tls->use_certificate_chain_file(o.certFile);
        impl_->tls->use_private_key_file(o.keyFile, asio::ssl::context::pem);
    }
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
    impl_->acceptor.open(ep.protocol());
    impl_->acceptor.bind(ep);
    impl_->acceptor.listen();
    impl_->accept();
    for (int i = 0; i < std::max(1, o.threads); ++i)
        impl_->threads.emplace_back([this] { impl_->io.run(); });
}

TestHost::~TestHost() {
    impl_->io.stop();
    for (auto& t : impl_->threads)
        t.join();
}

unsigned short TestHost::port() const {
    return impl_->acceptor.local_endpoint().port();
}

std::string TestHost::url(const std::string& path) const {
    return std::string(impl_->tls ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port()) + path;
}

}  // namespace tests
