// The cuttable TCP relay of the failure-injection tests.
#include "fault_proxy.h"

#include <utility>  // Boost 1.74's Asio needs std::exchange declared first under C++20.

#include <boost/asio.hpp>

#include <array>
#include <atomic>
#include <list>
#include <mutex>
#include <thread>

namespace tests {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

struct Pipe : std::enable_shared_from_this<Pipe> {
    Pipe(asio::io_context& io, tcp::socket client) : client(std::move(client)), server(io) {}
    tcp::socket client;
    tcp::socket server;
    std::array<char, 16384> up{};
    std::array<char, 16384> down{};
    const std::atomic<bool>* swallow = nullptr;
    const std::atomic<int>* afterHandshake = nullptr;  // 0 relay, 1 swallow, 2 close.
    bool handshakeRelayed = false;
    bool swallowHere = false;

    void start(const tcp::endpoint& target) {
        auto self = shared_from_this();
        server.async_connect(target, [self](boost::system::error_code ec) {
            if (ec)
                return self->close();
            self->relay(self->client, self->server, self->up, false);
            self->relay(self->server, self->client, self->down, true);
        });
    }

    void relay(tcp::socket& from, tcp::socket& to, std::array<char, 16384>& buf, bool down) {
        auto self = shared_from_this();
        from.async_read_some(asio::buffer(buf), [self, &from, &to, &buf, down](
                                                    boost::system::error_code ec, std::size_t n) {
            if (ec)
                return self->close();
            if (self->swallow->load() || self->swallowHere)
                return self->relay(from, to, buf, down);
            if (down && self->handshakeRelayed && self->afterHandshake->load() != 0) {
                if (self->afterHandshake->load() == 2)
                    return self->close();
                self->swallowHere = true;
                return self->relay(from, to, buf, down);
            }
            if (down)
                self->handshakeRelayed = true;
            asio::async_write(
                to, asio::buffer(buf.data(), n),
                [self, &from, &to, &buf, down](boost::system::error_code ec2, std::size_t) {
                    if (ec2)
                        return self->close();
                    self->relay(from, to, buf, down);
                });
        });
    }

    void close() {
        boost::system::error_code ec;
        client.close(ec);
        server.close(ec);
    }
};

}  // namespace

struct FaultProxy::Impl {
    asio::io_context io;
    tcp::acceptor acceptor{io};
    tcp::endpoint target;
    std::atomic<bool> swallow{false};
    std::atomic<bool> stalled{false};
    std::atomic<int> afterHandshake{0};
    int cutMode = 0;  // 0 relay, 1 swallow new links, 2 close new links; on the proxy's thread.
    std::mutex mutex;
    std::list<std::weak_ptr<Pipe>> pipes;
    std::list<tcp::socket> parked;
    std::thread thread;

    void accept() {
        acceptor.async_accept([this](boost::system::error_code ec, tcp::socket s) {
            if (ec)
                return;
            if (stalled) {
                parked.push_back(std::move(s));
            } else if (cutMode == 2) {
                boost::system::error_code ignored;
                s.close(ignored);
            } else {
                auto pipe = std::make_shared<Pipe>(io, std::move(s));
                pipe->swallow = &swallow;
                pipe->afterHandshake = &afterHandshake;
                pipe->swallowHere = cutMode == 1;
                pipes.push_back(pipe);
                pipe->start(target);
            }
            accept();
        });
    }
};

FaultProxy::FaultProxy(int targetPort) : impl_(std::make_unique<Impl>()) {
    impl_->target =
        tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(targetPort));
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
    impl_->acceptor.open(ep.protocol());
    impl_->acceptor.bind(ep);
    impl_->acceptor.listen();
    impl_->accept();
    impl_->thread = std::thread([this] { impl_->io.run(); });
}

FaultProxy::~FaultProxy() {
    impl_->io.stop();
    impl_->thread.join();
}

int FaultProxy::port() const {
    return impl_->acceptor.local_endpoint().port();
}

std::string FaultProxy::url(const std::string& path) const {
    return "ws://127.0.0.1:" + std::to_string(port()) + path;
}

void FaultProxy::blackhole() {
    impl_->swallow = true;
}

void FaultProxy::stall() {
    impl_->stalled = true;
}

void FaultProxy::cutAfterHandshake(bool silent) {
    impl_->afterHandshake = silent ? 1 : 2;
}

void FaultProxy::cut(bool silent) {
    asio::post(impl_->io, [this, silent] {
        impl_->cutMode = silent ? 1 : 2;
        for (auto& w : impl_->pipes) {
            if (auto p = w.lock()) {
                if (silent)
                    p->swallowHere = true;
                else
                    p->close();
            }
        }
    });
}

void FaultProxy::restore() {
    asio::post(impl_->io, [this] { impl_->cutMode = 0; });
}

void FaultProxy::retarget(int targetPort) {
    asio::post(impl_->io,
               [this, targetPort] { impl_->target.port(static_cast<unsigned short>(targetPort)); });
}

void FaultProxy::reset() {
    asio::post(impl_->io, [this] {
        for (auto& w : impl_->pipes)
            if (auto p = w.lock())
                p->close();
        impl_->pipes.clear();
    });
}

}  // namespace tests
