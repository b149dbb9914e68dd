// Serves /rooms and /chat in the test process: an acceptor reads each upgrade request and hands the
// connection to the real services' Beast sessions, as the server's HTTP layer does.
#include "inproc_host.h"

#include <utility>  // Boost 1.74's Asio needs std::exchange declared first under C++20.

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "server/auth/token_service.h"
#include "server/realtime/ws_endpoint.h"

namespace tests {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

const std::string kSecret = "in-process-tests-secret-0123456789abcdef";

// Reads one upgrade request and hands the stream to the service its path names.
struct Upgrade : std::enable_shared_from_this<Upgrade> {
    Upgrade(tcp::socket socket, std::shared_ptr<server::realtime::Service> rooms,
            std::shared_ptr<server::realtime::Service> chat)
        : stream(std::move(socket)), rooms(std::move(rooms)), chat(std::move(chat)) {}
    beast::tcp_stream stream;
    beast::flat_buffer buffer;
    server::realtime::UpgradeRequest request;
    std::shared_ptr<server::realtime::Service> rooms, chat;

    void start() {
        http::async_read(stream, buffer, request,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             if (ec)
                                 return;
                             const bool isChat = self->request.target() == "/chat";
                             server::realtime::acceptWebSocket(isChat ? self->chat : self->rooms,
                                                               std::move(self->stream),
                                                               std::move(self->request));
                         });
    }
};

// An event loop whose handlers can be dropped ahead of its destruction.
class Loop : public asio::io_context {
  public:
    Loop() : asio::io_context(1) {}
    void dropPendingHandlers() { shutdown(); }
};

}  // namespace

struct InProcessHost::Impl {
    // The loops of the threads that run one each; empty when they share `io`.
    std::vector<std::unique_ptr<Loop>> loops;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    std::size_t nextLoop = 0;
    asio::io_context io;
    tcp::acceptor acceptor{io};
    server::TokenService tokens{kSecret, std::chrono::hours(1)};
    std::shared_ptr<server::rooms::RoomService> rooms;
    std::shared_ptr<server::chat::ChatService> chat;
    std::vector<std::thread> threads;

    void accept() {
        asio::io_context& loop = loops.empty() ? io : *loops[nextLoop++ % loops.size()];
        acceptor.async_accept(asio::make_strand(loop), [this](beast::error_code ec, tcp::socket s) {
            if (ec)
                return;
            std::make_shared<Upgrade>(std::move(s), rooms, chat)->start();
            accept();
        });
    }
};

InProcessHost::InProcessHost(server::realtime::RealtimeSettings settings, int threads,
                             bool loopEach)
    : impl_(std::make_unique<Impl>()) {
    auto verify = [this](std::string_view token) -> std::optional<std::string> {
        if (auto id = impl_->tokens.verify(token))
            return std::to_string(*id);
        return std::nullopt;
    };
    impl_->rooms = std::make_shared<server::rooms::RoomService>(settings, verify);
    impl_->chat = std::make_shared<server::chat::ChatService>(settings, verify);
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
    impl_->acceptor.open(ep.protocol());
    impl_->acceptor.bind(ep);
    impl_->acceptor.listen();
    for (int i = 0; loopEach && i < std::max(1, threads); ++i) {
        impl_->loops.push_back(std::make_unique<Loop>());
        impl_->keepRunning.push_back(asio::make_work_guard(*impl_->loops.back()));
    }
    impl_->accept();
    for (int i = 0; i < (loopEach ? 1 : threads); ++i)
        impl_->threads.emplace_back([this] { impl_->io.run(); });
    for (auto& loop : impl_->loops)
        impl_->threads.emplace_back([loop = loop.get()] { loop->run(); });
}

InProcessHost::~InProcessHost() {
    impl_->io.stop();
    for (auto& loop : impl_->loops)
        loop->stop();
    for (auto& t : impl_->threads)
        t.join();
    // The directories hold the sessions and the sessions their service: letting go here lets the
    // I/O context free both with the handlers it still holds.
    impl_->rooms->sessions().clear();
    impl_->chat->sessions().clear();
    // A loop's handlers may hold what belongs to another loop (a connection that moved, a resumed
    // session): every loop drops its handlers while all of them are still there.
    for (auto& loop : impl_->loops)
        loop->dropPendingHandlers();
}

int InProcessHost::port() const {
    return impl_->acceptor.local_endpoint().port();
}

std::string InProcessHost::url(const std::string& path) const {
    return "ws://127.0.0.1:" + std::to_string(port()) + path;
}

std::string InProcessHost::token(const std::string& userId) const {
    return impl_->tokens.issue(std::stoll(userId));
}

server::rooms::RoomService& InProcessHost::rooms() {
    return *impl_->rooms;
}

server::chat::ChatService& InProcessHost::chat() {
    return *impl_->chat;
}

}  // namespace tests
