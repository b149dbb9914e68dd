// The HTTP(S) listener with its thread pool: routes requests and hands WebSocket upgrades over.
#pragma once

#include "server/http/router.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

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
    // Connections held at once. 0, or more than the open-files limit leaves room for: the limit
    // less a reserve for the store, outbound calls and the WebSocket services. At the cap a new
    // connection sheds the one idle longest, unauthenticated ones first.
    std::size_t maxConnections = 0;
    // Says whether a bearer token is valid; a connection that sent one is shed after those that
    // did not. Empty: every connection counts as unauthenticated.
    std::function<bool(std::string_view token)> verifyToken;
};

// Raises this process's soft open-files limit to its hard limit and returns the soft limit now in
// force (unchanged when it cannot be raised).
std::size_t raiseOpenFilesLimit();
// The connection cap that a soft open-files limit leaves room for.
std::size_t connectionCapFor(std::size_t openFilesLimit);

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
    // The first network loop (the one that accepts), for services that run their own work there.
    boost::asio::io_context& ioContext();

    void start();  // starts accepting on options.threads threads
    void stop();   // stops accepting, stops the pool and joins its threads; idempotent

    [[nodiscard]] std::uint16_t port() const;
    [[nodiscard]] bool tls() const;
    [[nodiscard]] std::size_t maxConnections() const;
    // "http://127.0.0.1:PORT" or "https://...", the address at which this listener is reached.
    [[nodiscard]] std::string baseUrl() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace server
