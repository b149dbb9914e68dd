// The HTTP(S) listener with its thread pool: routes requests and hands WebSocket upgrades over.
#pragma once

#include "server/http/router.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace boost::asio {
class io_context;
}

namespace server {

class UpgradeRegistry;

struct HttpServerOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;  // 0 binds an ephemeral port; port() tells which
    int threads = 4;         // network threads (and the WebSocket services on them)
    // Threads for Blocking routes (store, outbound calls); see Work in router.h.
    int workerThreads = 4;
    // Both set: every connection is HTTPS (and WSS). Both empty: plain HTTP.
    std::string tlsCertFile;
    std::string tlsKeyFile;
    std::size_t bodyLimit = 64 * 1024;
    int idleSeconds = 30;  // a connection that sends nothing for this long is closed
};

class HttpServer {
  public:
    // Binds and listens at once (throws std::runtime_error with the cause when it cannot), so the
    // bound port is known before routes are registered. Nothing is served until start().
    explicit HttpServer(HttpServerOptions options);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Register routes and upgrade handlers before start().
    Router& router();
    UpgradeRegistry& upgrades();
    // The pool's io_context, for services that run their own work on the same threads.
    boost::asio::io_context& ioContext();

    void start();  // starts accepting on options.threads threads
    void stop();   // stops accepting, stops the pool and joins its threads; idempotent

    [[nodiscard]] std::uint16_t port() const;
    [[nodiscard]] bool tls() const;
    // "http://127.0.0.1:PORT" or "https://...", the address at which this listener is reached.
    [[nodiscard]] std::string baseUrl() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace server
