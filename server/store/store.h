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

    virtual void touchPresence(std::int64_t userId, std::int64_t now) = 0;
    // Users whose last presence signal is at or after since, by id.
    virtual std::vector<User> seenSince(std::int64_t since) = 0;
};

// Opens (and migrates) the store named by db: empty for the SQLite file duelvane.db in dataDir,
// "sqlite:PATH", "postgresql://..." or "postgresql:KEYWORDS". Throws std::runtime_error.
std::unique_ptr<Store> openStore(const std::string& db, const std::filesystem::path& dataDir,
                                 int connections);

}  // namespace server
