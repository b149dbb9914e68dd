// The leaderboards ranked in memory, with their reply bodies built once per change.
#pragma once

#include "server/store/store.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace server {

// Whose rows a leaderboard reply lists: everyone in the scope, a dealership, or the players
// sharing a brand with a set of brands.
struct BoardFilter {
    int scope = 4;
    LeaderFilter kind = LeaderFilter::Everyone;
    std::string dealerCode;           // SameDealership
    std::vector<std::string> brands;  // SharedBrand, sorted
    [[nodiscard]] std::string key() const;
};

// One built reply: the JSON text, its gzip form, and its entity tag.
struct BoardReply {
    std::shared_ptr<const std::string> json;
    std::shared_ptr<const std::string> gzip;
    std::string etag;      // quoted, of the JSON text
    std::string gzipEtag;  // quoted, of the gzip form
};

// What a filter needs to know about the requester.
struct BoardPlayer {
    std::string playerName;
    std::string dealerCode;
    std::vector<std::string> brands;  // sorted
    bool operator==(const BoardPlayer&) const = default;
};

class Leaderboards {
  public:
    // Loads every counter and user from the store. With reloadSeconds > 0 a thread of its own
    // loads them again at that interval, so that writes of other servers sharing the store show.
    Leaderboards(Store& store, int reloadSeconds);
    ~Leaderboards();
    Leaderboards(const Leaderboards&) = delete;
    Leaderboards& operator=(const Leaderboards&) = delete;

    // Called after the store committed a change.
    void userSaved(const User& user);
    void counterChanged(const CounterRow& row);

    [[nodiscard]] std::optional<BoardPlayer> player(std::int64_t userId) const;

    // The reply for the filter if one is built from the current counters, else nothing. Never
    // blocks for longer than a look-up: network threads call it.
    [[nodiscard]] std::shared_ptr<const BoardReply> cached(const BoardFilter& filter) const;
    // The reply for the filter, built now if it is stale. One build runs at a time; a caller that
    // waited for another's build of the same reply takes that one.
    std::shared_ptr<const BoardReply> build(const BoardFilter& filter);

    // Loads everything from the store again and applies what changed. False when a local change
    // raced with the load (it is then left for the next one).
    bool reload();

  private:
    struct Row {
        std::int64_t userId = 0, played = 0, won = 0, createdAt = 0, updatedAt = 0;
        bool operator==(const Row&) const = default;
    };
    struct Entry {
        std::uint64_t version = 0;
        std::shared_ptr<const BoardReply> reply;
    };
    static bool ranksBefore(const Row& a, const Row& b);
    void place(std::vector<Row>& rows, const Row& row);
    [[nodiscard]] bool listed(const BoardFilter& filter, std::int64_t userId) const;
    void reloadLoop(int seconds);

    Store& store_;
    mutable std::shared_mutex dataMutex_;
    std::array<std::vector<Row>, 5> rows_;  // by scope 1 to 4, best first
    std::unordered_map<std::int64_t, BoardPlayer> players_;
    // Rises with every change of a scope's rows or of any player; a reply of an older version
    // is stale.
    std::array<std::atomic<std::uint64_t>, 5> versions_{};
    std::uint64_t changes_ = 0;  // local changes, so a reload can tell it raced with one

    mutable std::mutex cacheMutex_;
    std::map<std::string, Entry> cache_;
    std::mutex buildMutex_;

    std::mutex stopMutex_;
    std::condition_variable stopWake_;
    bool stopping_ = false;
    std::thread reloader_;
};

}  // namespace server
