// A WebSocket client connection (ws:// or wss://) behind a small interface, so that only one
// source file of the net library compiles Beast.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/reactor.h"

namespace net {

// The parts of a ws:// or wss:// address.
struct Url {
    bool tls = false;
    std::string host;
    std::string port;
    std::string path;
};

// Parses "ws://host[:port][/path]" or "wss://..."; nothing when it is not such an address.
std::optional<Url> parseUrl(std::string_view url);

struct LinkSettings {
    // Certificates of wss:// servers are always verified: against this file of trusted
    // certificate authorities when it is set, else against the system's bundle.
    std::string caFile;
    std::size_t maxMessageBytes = 1024 * 1024;
    std::size_t maxQueuedMessages = 4096;
};

enum class LinkEnd {
    ConnectFailed,  // Resolving, connecting, the TLS handshake or the upgrade failed.
    Closed,         // The peer closed the WebSocket.
    Lost,           // A read or write failed after the link was open.
};

struct LinkCallbacks {
    std::function<void()> opened;
    std::function<void(std::string_view bytes, bool text)> message;
    std::function<void(LinkEnd end)> ended;  // Called once, after which nothing more is called.
};

class Link {
  public:
    virtual ~Link() = default;
    // Queues a binary message; dropped silently once the link has ended. The shared form lets a
    // sender keep the same bytes (to send again after a resume) without a copy.
    virtual void send(std::shared_ptr<const std::string> bytes) = 0;
    void send(std::string bytes) { send(std::make_shared<const std::string>(std::move(bytes))); }
    // Closes politely after the queued messages; no callback is called any more.
    virtual void close() = 0;
    // Closes the socket at once; no callback is called any more.
    virtual void abort() = 0;
    // True while received bytes wait unread, so a time-out check does not fire on data that a
    // late frame simply has not yet read.
    virtual bool bytesWaiting() const = 0;
};

std::shared_ptr<Link> openLink(Reactor& reactor, const Url& url, const LinkSettings& settings,
                               LinkCallbacks callbacks);

}  // namespace net
