// The store on SOCI, one implementation for SQLite and PostgreSQL with the same schema.
#pragma once

#include "server/store/store.h"

#include <memory>

namespace server {

class SociStore final : public Store {
  public:
    enum class Backend { Sqlite, Postgresql };

    // connection is a file path for SQLite and a libpq connection string or URI for PostgreSQL.
    SociStore(Backend backend, const std::string& connection, int connections);
    ~SociStore() override;

    [[nodiscard]] std::string backendName() const override;
    bool seedIfEmpty(const std::vector<Card>& cards, const GameSettingList& settings,
                     std::int64_t now) override;
    std::vector<Card> activeCards() override;
    GameSettingList gameSettings() override;
    void saveUser(const User& user, std::int64_t now) override;
    std::optional<User> findUser(std::int64_t id) override;
    CounterRow recordStart(std::int64_t userId, int scope, std::int64_t now) override;
    CounterRow recordWin(std::int64_t userId, int scope, int score, const std::string& month,
                         std::int64_t now) override;
    std::vector<CounterRow> allCounters() override;
    std::vector<User> allUsers() override;
    std::vector<LeaderRow> leaderboard(int scope, LeaderFilter filter,
                                       std::int64_t requesterId) override;
    std::vector<PointsRow> monthPoints(const std::string& month) override;
    void createMatch(const MatchRecord& match) override;
    std::optional<std::vector<CounterRow>> beginMatch(const std::string& id, int scope,
                                                      int gameType, std::int64_t now) override;
    std::optional<std::vector<CounterRow>> endMatch(const std::string& id, std::int64_t winner,
                                                    int points, const std::string& month,
                                                    std::int64_t now) override;
    std::optional<MatchRecord> findMatch(const std::string& id) override;
    std::vector<MatchRecord> recentMatches(std::int64_t userId, const std::string& kind,
                                           std::int64_t since) override;
    bool acknowledge(const std::string& id, std::int64_t userId, MatchReport report) override;
    void touchPresence(std::int64_t userId, std::int64_t now) override;
    std::vector<User> seenSince(std::int64_t since) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace server
