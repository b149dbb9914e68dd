// The registry of WebSocket paths: a request that upgrades to a registered path leaves HTTP
// routing.
#pragma once

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace server {

using UpgradeRequest = boost::beast::http::request<boost::beast::http::string_body>;
// A handler owns the stream from the call on; it runs on the listener's thread pool and should
// accept the WebSocket handshake with the request it is given (websocket::stream::async_accept).
using PlainHandler = std::function<void(boost::beast::tcp_stream&&, UpgradeRequest&&)>;
using TlsHandler =
    std::function<void(boost::beast::ssl_stream<boost::beast::tcp_stream>&&, UpgradeRequest&&)>;

class UpgradeRegistry {
  public:
    struct Entry {
        PlainHandler plain;
        TlsHandler tls;
    };

    // Registers the handlers of one exact path such as "/rooms". A later call for the same path
    // replaces the earlier one. Either handler may be empty when that transport is never served.
    void addUpgrade(std::string path, PlainHandler plain, TlsHandler tls);

    // The entry for a path, or nothing. Copies, so a handler may register others while it runs.
    [[nodiscard]] bool find(const std::string& path, Entry& out) const;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

}  // namespace server
