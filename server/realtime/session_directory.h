// Every live session of one service, so that a stopping server can tell each "ServerShutdown".
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "server/realtime/peer.h"

namespace server::realtime {

class SessionDirectory {
  public:
    void add(const std::shared_ptr<Peer>& peer) {
        std::lock_guard lock(mutex_);
        peers_[peer.get()] = peer;
    }
    void remove(const Peer* peer) {
        std::lock_guard lock(mutex_);
        peers_.erase(peer);
    }
    // Disconnects every session with the cause; returns how many there were.
    std::size_t disconnectAll(net::DisconnectCause cause, const std::string& message) {
        std::unordered_map<const Peer*, std::weak_ptr<Peer>> copy;
        {
            std::lock_guard lock(mutex_);
            copy = peers_;
        }
        // Sent outside the lock: disconnecting a session leads to remove() on its strand.
        for (auto& [raw, weak] : copy)
            if (auto p = weak.lock())
                p->disconnect(cause, message);
        return copy.size();
    }

  private:
    std::mutex mutex_;
    std::unordered_map<const Peer*, std::weak_ptr<Peer>> peers_;
};

}  // namespace server::realtime
