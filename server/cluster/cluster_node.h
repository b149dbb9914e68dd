// This process as one node of a cluster: its instance name, its heartbeat in Redis, the chat
// relay and the shared sign-in limit built on the node's Redis link.
#pragma once

#include <memory>
#include <string>

#include "server/auth/attempt_limiter.h"
#include "server/chat/chat_relay.h"

namespace server {
class LoginLimiter;
}
namespace server::chat {
class ChatService;
}

namespace server::cluster {

class RedisLink;

class ClusterNode {
  public:
    // Connects to Redis (throws std::runtime_error when it cannot be reached at start; later
    // losses are mended by reconnecting) and starts the heartbeat. localLimiter holds the
    // sign-in limits and answers while Redis cannot.
    ClusterNode(const std::string& redisAddress, LoginLimiter& localLimiter);
    ~ClusterNode();
    ClusterNode(const ClusterNode&) = delete;
    ClusterNode& operator=(const ClusterNode&) = delete;

    // Random per process start: a restarted node is a new instance, and what Redis still holds
    // for the old one (chat presence) is dropped as soon as its heartbeat has run out.
    [[nodiscard]] const std::string& instance() const { return instance_; }
    // The prefix of this node's realtime session ids, so that a link that comes back through the
    // front to another node is known to belong elsewhere.
    [[nodiscard]] std::string sessionPrefix() const { return instance_ + "."; }

    // The chat relay for the node's chat service; messages for its users arrive through it.
    std::shared_ptr<chat::ChatRelay> chatRelay(const std::shared_ptr<chat::ChatService>& chat);
    AttemptLimiter& signInLimiter();

    // Forgets this node in Redis at once (its heartbeat and chat presence), for a clean stop.
    void leave();

  private:
    class Relay;
    class Limiter;
    void onMessage(std::string_view message);

    std::string instance_;
    std::shared_ptr<Relay> relay_;
    std::unique_ptr<Limiter> limiter_;
    std::unique_ptr<RedisLink> link_;
};

}  // namespace server::cluster
