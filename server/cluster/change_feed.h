// The store's changes as other nodes commit them: PostgreSQL triggers send a notice with every
// committed change of counters and users, in commit order, and this node applies them to its
// in-memory leaderboards at once (the periodic reload stays as the net under it).
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace server {
class Leaderboards;
class Store;
}  // namespace server

namespace server::cluster {

class ChangeFeed {
  public:
    // connection: the store's db setting ("postgresql://..." or "postgresql:KEYWORDS"). Installs
    // the triggers when they are missing and listens on a connection of its own; throws
    // std::runtime_error when the store cannot be reached.
    ChangeFeed(const std::string& connection, Store& store, Leaderboards& boards);
    ~ChangeFeed();
    ChangeFeed(const ChangeFeed&) = delete;
    ChangeFeed& operator=(const ChangeFeed&) = delete;

  private:
    void run();
    void apply(const std::string& payload);

    std::string conninfo_;
    Store& store_;
    Leaderboards& boards_;
    std::atomic<bool> stopping_{false};
    std::thread listener_;
};

}  // namespace server::cluster
