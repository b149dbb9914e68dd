// The store behind the room service's referee.
#include "server/api/store_ledger.h"

#include "server/api/clock.h"

#include "game/core/Letters.h"
#include "server/api/solo_check.h"

#include <cctype>
#include <chrono>
#include <mutex>

namespace server {

namespace {

std::string trim(const std::string& text) {
    std::size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1])))
        --b;
    return text.substr(a, b - a);
}

std::optional<std::int64_t> userNumber(const std::string& userId) {
    auto n = parseWhole(userId);
    if (!n || *n <= 0)
        return std::nullopt;
    return n;
}

std::string setting(const GameSettingList& settings, const char* name) {
    for (const auto& [key, value] : settings) {
        if (key == name)
            return value;
    }
    return {};
}

// "M.SS" minutes and seconds, a bare number whole minutes, as the clients read the timers.
double timerSeconds(const std::string& text, double fallback) {
    const std::size_t dot = text.find('.');
    const auto minutes = parseWhole(text.substr(0, dot));
    const auto seconds = dot == std::string::npos ? std::optional<std::int64_t>(0)
                                                  : parseWhole(text.substr(dot + 1));
    return minutes && seconds ? static_cast<double>(*minutes * 60 + *seconds) : fallback;
}

std::int64_t epochNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class StoreLedger final : public rooms::MatchLedger {
  public:
    explicit StoreLedger(ApiContext& api) : api_(api) {}

    std::optional<std::string> nickOf(const std::string& userId) override {
        auto user = find(userId);
        if (!user)
            return std::nullopt;
        return nickFromDirectory(*user);
    }

    std::optional<std::string> nameOf(const std::string& userId) override {
        auto user = find(userId);
        if (!user)
            return std::nullopt;
        return trim(user->playerName);
    }

    std::optional<std::int64_t> fixedSeed() override { return api_.config.testMatchSeed; }

    rooms::MatchRules rules() override {
        std::lock_guard lock(mutex_);
        if (!rules_) {
            rooms::MatchRules r;
            for (const Card& card : api_.store.activeCards())
                r.catalogue.push_back(cardRecordOf(card));
            const GameSettingList settings = api_.store.gameSettings();
            r.classicCards = static_cast<int>(parseWhole(setting(settings, "classic")).value_or(0));
            r.miniCards = static_cast<int>(parseWhole(setting(settings, "mini")).value_or(0));
            r.gameSeconds = timerSeconds(setting(settings, "game_timer"), 300);
            r.roundSeconds = timerSeconds(setting(settings, "round_timer"), 30);
            rules_ = std::move(r);
        }
        return *rules_;
    }

    void seated(const std::string& matchId, const std::string& owner, const std::string& guest,
                std::int64_t seed) override {
        MatchRecord m;
        m.id = matchId;
        m.kind = "online";
        m.seed = seed;
        m.userA = userNumber(owner).value_or(0);
        m.userB = userNumber(guest).value_or(0);
        m.createdAt = epochNow();
        api_.store.createMatch(m);
    }

    bool dealt(const std::string& matchId, int scope, int gameType) override {
        auto rows = api_.store.beginMatch(matchId, scope, gameType, epochNow());
        if (!rows)
            return false;
        for (const CounterRow& row : *rows)
            api_.leaderboards.counterChanged(row);
        return true;
    }

    void ended(const std::string& matchId, const std::string& winner, int gameType) override {
        const std::int64_t now = epochNow();
        const int points = gameType == 1 ? api_.config.miniWinPoints : api_.config.classicWinPoints;
        auto rows = api_.store.endMatch(matchId, userNumber(winner).value_or(0),
                                        winner.empty() ? 0 : points, Month::of(now).key(), now);
        if (!rows)
            return;
        for (const CounterRow& row : *rows)
            api_.leaderboards.counterChanged(row);
    }

  private:
    std::optional<User> find(const std::string& userId) {
        auto id = userNumber(userId);
        return id ? api_.store.findUser(*id) : std::nullopt;
    }

    ApiContext& api_;
    std::mutex mutex_;
    std::optional<rooms::MatchRules> rules_;
};

}  // namespace

std::string nickFromDirectory(const User& user) {
    std::vector<std::string> words;
    std::string word;
    for (char c : trim(user.playerName) + " ") {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    return game::PlateName(trim(user.organizationName), words);
}

std::shared_ptr<rooms::MatchLedger> makeStoreLedger(ApiContext& api) {
    return std::make_shared<StoreLedger>(api);
}

}  // namespace server
