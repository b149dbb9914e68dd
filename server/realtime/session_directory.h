// Every live session of one service, by id, so that a stopping server can tell each
// "ServerShutdown" and a returning client can find the session it resumes.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/realtime/peer.h"

namespace server::realtime {

class Session;

class SessionDirectory {
  public:
    void add(const std::string& id, const std::shared_ptr<Session>& session) {
        std::lock_guard lock(mutex_);
        sessions_[id] = session;
    }
    void remove(const std::string& id) {
        std::lock_guard lock(mutex_);
        sessions_.erase(id);
    }
    std::shared_ptr<Session> find(const std::string& id) const {
        std::lock_guard lock(mutex_);
        auto it = sessions_.find(id);
        return it == sessions_.end() ? nullptr : it->second;
    }
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return sessions_.size();
    }
    // Forgets every session without a word, for a host that is being torn down.
    void clear() {
        std::lock_guard lock(mutex_);
        sessions_.clear();
    }
    // Disconnects every session with the cause; returns how many there were.
    std::size_t disconnectAll(net::DisconnectCause cause, const std::string& message);

  private:
    mutable std::mutex mutex_;
    // Strong references: a session whose link is lost waits here, with no transport holding it,
    // until it resumes or its window ends. A session removes itself when it ends.
    std::unordered_map<std::string, std::shared_ptr<Session>> sessions_;
};

}  // namespace server::realtime
