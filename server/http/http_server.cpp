// The listener and its sessions on Beast: keep-alive HTTP, optional TLS, WebSocket hand-over.
#include "server/http/http_server.h"

#include "server/http/connection_table.h"
#include "server/http/upgrade_registry.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Everything a session needs from its listener; it outlives every session because the pool's
// threads are joined before it goes.
struct Shared {
    HttpServerOptions options;
    Router router;
    UpgradeRegistry upgrades;
    std::optional<asio::thread_pool> workers;
    ConnectionTable connections;
};

// Whether "Authorization: Bearer <token>" carries a token the listener's check accepts.
bool bearerIsValid(const http::request<http::string_body>& req, const Shared& shared) {
    auto it = req.find(http::field::authorization);
    if (it == req.end())
        return false;
    const beast::string_view value = it->value();
    if (value.size() <= 7 || !beast::iequals(value.substr(0, 7), "bearer "))
        return false;
    return shared.options.verifyToken(std::string_view(value.data() + 7, value.size() - 7));
}

HttpRequest toPlain(const http::request<http::string_body>& req, const std::string& remote) {
    HttpRequest out;
    out.method = std::string(req.method_string());
    out.target = std::string(req.target());
    auto q = out.target.find('?');
    out.path = out.target.substr(0, q);
    if (q != std::string::npos)
        out.query = out.target.substr(q + 1);
    for (const auto& field : req) {
        std::string name(field.name_string());
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        out.headers.emplace_back(std::move(name), std::string(field.value()));
    }
    out.body = req.body();
    out.remoteAddress = remote;
    return out;
}

template <class Body>
void fillHeaders(http::response<Body>& res, HttpResponse& plain, bool keepAlive) {
    res.set(http::field::server, "duelvane-server");
    res.set(http::field::content_type, plain.contentType);
    for (auto& [name, value] : plain.headers)
        res.set(name, value);
    res.keep_alive(keepAlive);
}

std::string remoteOf(const tcp::socket& socket) {
    beast::error_code ec;
    auto endpoint = socket.remote_endpoint(ec);
    return ec ? std::string() : endpoint.address().to_string();
}

// One connection. Stream is beast::tcp_stream or beast::ssl_stream<beast::tcp_stream>.
template <class Stream>
class Session : public std::enable_shared_from_this<Session<Stream>> {
  public:
    Session(Stream&& stream, Shared& shared, std::string remote)
        : stream_(std::move(stream)), shared_(shared), remote_(std::move(remote)) {}

    void run() {
        // The table may shed this connection from any thread; the close then runs on its strand.
        entry_.emplace(shared_.connections,
                       [weak = this->weak_from_this(), executor = stream_.get_executor()] {
                           asio::post(executor, [weak] {
                               if (auto self = weak.lock())
                                   self->shed();
                           });
                       });
        if constexpr (isTls) {
            lowest().expires_after(std::chrono::seconds(shared_.options.idleSeconds));
            stream_.async_handshake(asio::ssl::stream_base::server,
                                    [self = this->shared_from_this()](beast::error_code ec) {
                                        if (!ec)
                                            self->read();
                                    });
        } else {
            read();
        }
    }

  private:
    static constexpr bool isTls = !std::is_same_v<Stream, beast::tcp_stream>;

    beast::tcp_stream& lowest() {
        if constexpr (isTls) {
            return beast::get_lowest_layer(stream_);
        } else {
            return stream_;
        }
    }

    void read() {
        entry_->idle();
        parser_.emplace();
        parser_->body_limit(shared_.options.bodyLimit);
        lowest().expires_after(std::chrono::seconds(shared_.options.idleSeconds));
        http::async_read(stream_, buffer_, *parser_,
                         [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                             self->onRead(ec);
                         });
    }

    void onRead(beast::error_code ec) {
        if (ec == http::error::end_of_stream)
            return close();
        if (ec == http::error::body_limit) {
            return reply(
                HttpResponse::json(413, R"({"success":false,"message":"Request body too large."})"),
                11, false);
        }
        if (ec)
            return;  // time-out, reset or garbage: drop the connection

        auto& req = parser_->get();
        entry_->busy();
        if (!entry_->isSignedIn() && shared_.options.verifyToken && bearerIsValid(req, shared_))
            entry_->signedIn();
        if (beast::websocket::is_upgrade(req)) {
            std::string path(req.target().substr(0, req.target().find('?')));
            UpgradeRegistry::Entry entry;
            if (shared_.upgrades.find(path, entry)) {
                lowest().expires_never();
                // The service owns the stream from here on, and with it the descriptor.
                entry_->leave();
                handedOver_ = true;
                if constexpr (isTls) {
                    if (entry.tls)
                        return entry.tls(std::move(stream_), parser_->release());
                } else {
                    if (entry.plain)
                        return entry.plain(std::move(stream_), parser_->release());
                }
            }
            return reply(
                HttpResponse::json(
                    404, R"({"success":false,"message":"No WebSocket service at this path."})"),
                req.version(), false);
        }
        const bool keepAlive = req.keep_alive();
        const unsigned version = req.version();
        HttpRequest plain = toPlain(req, remote_);
        if (auto answer = shared_.router.answerInline(plain))
            return reply(std::move(*answer), version, keepAlive);
        // A blocking handler runs on a worker; its reply comes back to this connection's strand.
        asio::post(*shared_.workers, [self = this->shared_from_this(), plain = std::move(plain),
                                      version, keepAlive]() mutable {
            HttpResponse response = self->shared_.router.dispatch(plain);
            asio::post(self->stream_.get_executor(),
                       [self, response = std::move(response), version, keepAlive]() mutable {
                           self->reply(std::move(response), version, keepAlive);
                       });
        });
    }

    void reply(HttpResponse&& plain, unsigned version, bool keepAlive) {
        const auto status = static_cast<http::status>(plain.status);
        if (plain.sharedBody) {
            // The body stays shared with its cache; the response only points into it.
            auto body = std::move(plain.sharedBody);
            auto res =
                std::make_shared<http::response<http::span_body<const char>>>(status, version);
            fillHeaders(*res, plain, keepAlive);
            res->body() = http::span_body<const char>::value_type(body->data(), body->size());
            res->prepare_payload();
            write(std::move(res), std::move(body));
        } else {
            auto res = std::make_shared<http::response<http::string_body>>(status, version);
            fillHeaders(*res, plain, keepAlive);
            res->body() = std::move(plain.body);
            // A 304 has no body and names no length: the client keeps the one it holds.
            if (status != http::status::not_modified)
                res->prepare_payload();
            write(std::move(res), nullptr);
        }
    }

    template <class Response>
    void write(std::shared_ptr<Response> res, std::shared_ptr<const std::string> keep) {
        lowest().expires_after(std::chrono::seconds(shared_.options.idleSeconds));
        http::async_write(
            stream_, *res,
            [self = this->shared_from_this(), res, keep](beast::error_code ec, std::size_t) {
                if (ec)
                    return;
                if (res->keep_alive()) {
                    self->read();
                } else {
                    self->close();
                }
            });
    }

    void close() {
        entry_->leave();
        if constexpr (isTls) {
            lowest().expires_after(std::chrono::seconds(5));
            stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) {});
        } else {
            beast::error_code ec;
            stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        }
    }

    // Closes the connection at once, without a TLS goodbye: it is being shed to make room.
    void shed() {
        if (handedOver_)
            return;
        lowest().close();
    }

    Stream stream_;
    Shared& shared_;
    std::string remote_;
    std::optional<ConnectionTable::Entry> entry_;
    bool handedOver_ = false;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
};

}  // namespace

// An event loop whose pending handlers can be dropped ahead of its destruction. Objects held by
// one loop's handlers may belong to another (the socket of a connection being accepted for a
// later loop, a resumed session that moved to another loop's connection), so every loop drops
// its handlers while all of them are still there.
class Loop : public asio::io_context {
  public:
    Loop() : asio::io_context(1) {}
    void dropPendingHandlers() { shutdown(); }
};

struct HttpServer::Impl {
    ~Impl() {
        io.dropPendingHandlers();
        for (auto& loop : moreLoops)
            loop->dropPendingHandlers();
    }

    Shared shared;
    // One event loop a network thread, each run by its own thread alone: a connection stays on
    // the loop that took it (a realtime connection may move once, to the loop of its room), so its
    // reads, writes and completions never hand over to another thread or wait on a lock the other
    // threads share. The first loop also holds the acceptor.
    Loop io;
    std::vector<std::unique_ptr<Loop>> moreLoops;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    std::size_t nextLoop = 0;
    tcp::acceptor acceptor{io};
    std::optional<asio::ssl::context> ssl;
    std::vector<std::thread> threads;
    std::mutex stopMutex;
    bool started = false;
    bool stopped = false;
    std::uint16_t port = 0;

    asio::steady_timer retry{io};
    std::chrono::milliseconds retryDelay{0};
    std::size_t cap = 0;

    // The loops take new connections in turn.
    asio::io_context& loopForNext() {
        const std::size_t i = nextLoop++ % (moreLoops.size() + 1);
        return i == 0 ? io : *moreLoops[i - 1];
    }

    void accept() {
        acceptor.async_accept(
            asio::make_strand(loopForNext()), [this](beast::error_code ec, tcp::socket socket) {
                if (ec == asio::error::operation_aborted || !acceptor.is_open())
                    return;
                if (ec)
                    return acceptFailed(ec);
                retryDelay = std::chrono::milliseconds(0);
                // At the cap the newcomer takes the place of the connection idle longest; when
                // every one is busy, the newcomer is turned away.
                if (shared.connections.size() >= cap && !shared.connections.shedOne()) {
                    beast::error_code ignored;
                    socket.close(ignored);
                    return accept();
                }
                std::string remote = remoteOf(socket);
                beast::tcp_stream stream(std::move(socket));
                if (ssl) {
                    std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(
                        beast::ssl_stream<beast::tcp_stream>(std::move(stream), *ssl), shared,
                        std::move(remote))
                        ->run();
                } else {
                    std::make_shared<Session<beast::tcp_stream>>(std::move(stream), shared,
                                                                 std::move(remote))
                        ->run();
                }
                accept();
            });
    }

    // A failed accept leaves the connection queued, so trying again at once fails again at once:
    // out of descriptors that would spin every network thread. Make room by shedding an idle
    // connection, and wait a little longer after each failure in a row.
    void acceptFailed(const beast::error_code& ec) {
        // Accept errors are the system's errno values.
        const int code = ec.value();
        const bool outOfResources =
            code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM;
        if (outOfResources)
            shared.connections.shedOne();
        if (retryDelay.count() == 0) {
            // strerror, not ec.message(): out of descriptors, nothing here may need one.
            std::fprintf(stderr, "duelvane-server: accepting a connection failed: %s (%zu open)\n",
                         std::strerror(code), shared.connections.size());
        }
        retryDelay = std::clamp(retryDelay * 2, std::chrono::milliseconds(5),
                                std::chrono::milliseconds(500));
        retry.expires_after(retryDelay);
        retry.async_wait([this](beast::error_code waited) {
            if (!waited && acceptor.is_open())
                accept();
        });
    }
};

std::size_t connectionCapFor(std::size_t openFilesLimit) {
    // Room for the store's files, outbound calls, logs and the WebSocket services' own sockets.
    const std::size_t reserve = std::max<std::size_t>(64, openFilesLimit / 10);
    return openFilesLimit > 2 * reserve ? openFilesLimit - reserve : openFilesLimit / 2;
}

std::size_t raiseOpenFilesLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    constexpr rlim_t ceiling = 1 << 24;
    return static_cast<std::size_t>(std::min(limit.rlim_cur, ceiling));
}

namespace {

std::size_t currentOpenFilesLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    constexpr rlim_t ceiling = 1 << 24;
    return static_cast<std::size_t>(std::min(limit.rlim_cur, ceiling));
}

}  // namespace

HttpServer::HttpServer(HttpServerOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->shared.options = std::move(options);
    const auto& opts = impl_->shared.options;
    if (opts.tlsCertFile.empty() != opts.tlsKeyFile.empty()) {
        throw std::runtime_error(
            "TLS needs both a certificate file and a key file (tls_cert and tls_key)");
    }
    if (!opts.tlsCertFile.empty()) {
        impl_->ssl.emplace(asio::ssl::context::tls_server);
        impl_->ssl->set_options(asio::ssl::context::default_workarounds |
                                asio::ssl::context::no_sslv2 | asio::ssl::context::no_sslv3 |
                                asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
        try {
            impl_->ssl->use_certificate_chain_file(opts.tlsCertFile);
            impl_->ssl->use_private_key_file(opts.tlsKeyFile, asio::ssl::context::pem);
        } catch (const std::exception& e) {
            throw std::runtime_error("cannot load the TLS certificate or key (" + opts.tlsCertFile +
                                     ", " + opts.tlsKeyFile + "): " + e.what());
        }
    }
    beast::error_code ec;
    auto address = asio::ip::make_address(opts.host, ec);
    if (ec)
        throw std::runtime_error("not an IP address to listen on: " + opts.host);
    tcp::endpoint endpoint(address, opts.port);
    auto& acceptor = impl_->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec)
        acceptor.bind(endpoint, ec);
    if (!ec)
        acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        throw std::runtime_error("cannot listen on " + opts.host + ":" + std::to_string(opts.port) +
                                 ": " + ec.message());
    }
    impl_->port = acceptor.local_endpoint().port();
    const std::size_t room = connectionCapFor(currentOpenFilesLimit());
    impl_->cap = opts.maxConnections == 0 ? room : std::min(opts.maxConnections, room);
}

HttpServer::~HttpServer() {
    stop();
}

Router& HttpServer::router() {
    return impl_->shared.router;
}
UpgradeRegistry& HttpServer::upgrades() {
    return impl_->shared.upgrades;
}
asio::io_context& HttpServer::ioContext() {
    return impl_->io;
}

void HttpServer::start() {
    std::lock_guard lock(impl_->stopMutex);
    if (impl_->started || impl_->stopped)
        return;
    impl_->started = true;
    impl_->shared.workers.emplace(
        static_cast<std::size_t>(std::max(1, impl_->shared.options.workerThreads)));
    const int count = std::max(1, impl_->shared.options.threads);
    for (int i = 1; i < count; ++i) {
        impl_->moreLoops.push_back(std::make_unique<Loop>());
        // Until stop(), a loop with no connection yet waits for one rather than returning.
        impl_->keepRunning.push_back(asio::make_work_guard(*impl_->moreLoops.back()));
    }
    impl_->accept();
    impl_->threads.emplace_back([this] { impl_->io.run(); });
    for (auto& loop : impl_->moreLoops)
        impl_->threads.emplace_back([loop = loop.get()] { loop->run(); });
}

void HttpServer::stop() {
    std::lock_guard lock(impl_->stopMutex);
    if (impl_->stopped)
        return;
    impl_->stopped = true;
    asio::post(impl_->io, [this] {
        beast::error_code ec;
        impl_->acceptor.close(ec);
        impl_->retry.cancel();
    });
    impl_->io.stop();
    impl_->keepRunning.clear();
    for (auto& loop : impl_->moreLoops)
        loop->stop();
    for (auto& thread : impl_->threads)
        thread.join();
    impl_->threads.clear();
    // Handlers already running finish (their replies go nowhere); queued ones are dropped.
    if (impl_->shared.workers) {
        impl_->shared.workers->stop();
        impl_->shared.workers->join();
    }
}

std::uint16_t HttpServer::port() const {
    return impl_->port;
}
bool HttpServer::tls() const {
    return impl_->ssl.has_value();
}
std::size_t HttpServer::maxConnections() const {
    return impl_->cap;
}

std::string HttpServer::baseUrl() const {
    std::string host = impl_->shared.options.host;
    if (host == "0.0.0.0")
        host = "127.0.0.1";
    if (host.find(':') != std::string::npos)
        host = "[" + host + "]";
    return std::string(tls() ? "https://" : "http://") + host + ":" + std::to_string(impl_->port);
}

}  // namespace server
