// The store interface of the game backend, with the records it reads and writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace server {

struct Card {
    std::int64_t id = 0;
    std::string name, model, brand, image, logo;  // image and logo are file names under /media/
    double startPrice = 0;
    std::int64_t maximumRange = 0;
    double chargingTime = 0;
    double batteryCapacity = 0;
    std::int64_t power = 0;
    double bootCapacity = 0;
    std::int64_t status = 1;  // 1 active, 0 withdrawn
    std::int64_t createdAt = 0, updatedAt = 0;
};

struct User {
    std::int64_t id = 0;  // the operator's numeric employee id
    std::string empCode, playerName, organizationName, jobRole, dealerCode;
    std::vector<std::string> brands;  // the dealership's brands, lower case
    std::int64_t createdAt = 0, updatedAt = 0;
};

struct LeaderRow {
    std::int64_t userId = 0;
    std::string playerName;
    std::int64_t played = 0, won = 0;
    std::int64_t createdAt = 0, updatedAt = 0;
};

// One user's counters in one scope.
struct CounterRow {
    std::int64_t userId = 0;
    int scope = 0;
    std::int64_t played = 0, won = 0;
    std::int64_t createdAt = 0, updatedAt = 0;
    bool operator==(const CounterRow&) const = default;
};

// Whose counters a leaderboard lists, relative to the requester.
enum class LeaderFilter { Everyone, SameDealership, SharedBrand };

struct PointsRow {
    User user;
    std::int64_t points = 0;
};

// A match the server saw. Solo matches have one player (userB 0); online matches two, userA the
// room's owner.
struct MatchRecord {
    std::string id;    // issued by the server
    std::string kind;  // "solo" or "online"
    int scope = 0;     // 0 for an online match not yet dealt
    int gameType = -1;
    std::int64_t seed = 0;
    std::int64_t userA = 0, userB = 0;
    std::int64_t createdAt = 0;
    std::int64_t startedAt = 0;  // 0 until dealt
    std::int64_t endedAt = 0;    // 0 until its result is decided
    std::int64_t winner = 0;     // 0: nobody won (a draw, or not decided)
    std::int64_t points = 0;
    bool ackStartA = false, ackStartB = false, ackWin = false;
};

// Which device report of a match is being answered.
enum class MatchReport { Start, Win };

using GameSettingList = std::vector<std::pair<std::string, std::string>>;

// Every write is committed before the call returns, so a reply sent after it never acknowledges
// something a crash could lose. Implementations are safe to call from several threads.
class Store {
  public:
    virtual ~Store() = default;
    [[nodiscard]] virtual std::string backendName() const = 0;  // "sqlite" or "postgresql"

    // Loads the catalogue and the global settings in one transaction, only if there are no cards.
    virtual bool seedIfEmpty(const std::vector<Card>& cards, const GameSettingList& settings,
                             std::int64_t now) = 0;
    virtual std::vector<Card> activeCards() = 0;  // by id
    virtual GameSettingList gameSettings() = 0;

    // Inserts or refreshes a user and its brands.
    virtual void saveUser(const User& user, std::int64_t now) = 0;
    virtual std::optional<User> findUser(std::int64_t id) = 0;

    // A match started in a scope: one more played, one more start waiting for its win. Returns
    // the counters as committed.
    virtual CounterRow recordStart(std::int64_t userId, int scope, std::int64_t now) = 0;
    // A match won: one more won; it uses up a waiting start, or counts as played too when there is
    // none, so won never exceeds played. score > 0 adds to the user's points of month ("YYYY-MM").
    // Returns the counters as committed.
    virtual CounterRow recordWin(std::int64_t userId, int scope, int score,
                                 const std::string& month, std::int64_t now) = 0;
    // Every user's counters in every scope, in no particular order.
    virtual std::vector<CounterRow> allCounters() = 0;
    // Every user with its brands, by id.
    virtual std::vector<User> allUsers() = 0;

    virtual std::vector<LeaderRow> leaderboard(int scope, LeaderFilter filter,
                                               std::int64_t requesterId) = 0;
    // Users with points in the month, most points first, then by id.
    virtual std::vector<PointsRow> monthPoints(const std::string& month) = 0;

    // The server's own record of matches. createMatch stores a match as seated (nothing counted
    // yet; a solo match is begun at once by beginMatch). beginMatch counts one played for each
    // player, once: a second call for the same match changes nothing and answers nothing.
    // endMatch records the result once: one more won for the winner (and its points in month);
    // answers the winner's counters (empty for a draw), or nothing when the match was never
    // begun or has ended already.
    virtual void createMatch(const MatchRecord& match) = 0;
    virtual std::optional<std::vector<CounterRow>> beginMatch(const std::string& id, int scope,
                                                              int gameType, std::int64_t now) = 0;
    virtual std::optional<std::vector<CounterRow>> endMatch(const std::string& id,
                                                            std::int64_t winner, int points,
                                                            const std::string& month,
                                                            std::int64_t now) = 0;
    virtual std::optional<MatchRecord> findMatch(const std::string& id) = 0;
    // The user's matches of a kind created at or after since, newest first.
    virtual std::vector<MatchRecord> recentMatches(std::int64_t userId, const std::string& kind,
                                                   std::int64_t since) = 0;
    // Marks a device's report of a match as answered; false when it was answered before (or the
    // user has no such report to make), so that each report is answered once.
    virtual bool acknowledge(const std::string& id, std::int64_t userId, MatchReport report) = 0;

    virtual void touchPresence(std::int64_t userId, std::int64_t now) = 0;
    // Users whose last presence signal is at or after since, by id.
    virtual std::vector<User> seenSince(std::int64_t since) = 0;
};

// Opens (and migrates) the store named by db: empty for the SQLite file duelvane.db in dataDir,
// "sqlite:PATH", "postgresql://..." or "postgresql:KEYWORDS". Throws std::runtime_error.
std::unique_ptr<Store> openStore(const std::string& db, const std::filesystem::path& dataDir,
                                 int connections);

}  // namespace server
