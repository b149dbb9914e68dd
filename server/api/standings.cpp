// Leaderboards by scope, the current league of a user, and the archive of the last three months.
#include "server/api/api_context.h"

#include <algorithm>
#include <chrono>

namespace server {

namespace {

constexpr const char* tierNames[] = {"Bronze", "Silver", "Gold", "Diamond", "Ruby"};
constexpr int tierCount = 5;

int tierOf(std::int64_t points, const std::vector<int>& thresholds) {
    int tier = 0;
    for (int i = 0; i < tierCount; ++i) {
        if (points >= thresholds[static_cast<std::size_t>(i)])
            tier = i;
    }
    return tier;
}

std::string leagueName(int tier) {
    return std::string(tierNames[tier]) + " League";
}

Json playerJson(const PointsRow& row) {
    Json j;
    j["score"] = row.points;
    j["user_id"] = row.user.id;
    j["player_name"] = row.user.playerName;
    j["organization_name"] = row.user.organizationName;
    j["emp_code"] = row.user.empCode;
    j["job_role"] = row.user.jobRole;
    return j;
}

// Leaderboard bodies by scope and filter. An entry is good while no write happened since it was
// built, and for at most a few seconds, so that writes of other nodes on a shared PostgreSQL
// show up soon too.
class LeaderboardCache {
  public:
    std::shared_ptr<const std::string> find(const std::string& key, std::uint64_t generation) {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(key);
        if (it == entries_.end() || it->second.generation != generation ||
            std::chrono::steady_clock::now() - it->second.built > maxAge) {
            return nullptr;
        }
        return it->second.body;
    }
    void put(const std::string& key, std::uint64_t generation,
             std::shared_ptr<const std::string> body) {
        std::lock_guard lock(mutex_);
        if (entries_.size() > 1000)
            entries_.clear();
        entries_[key] = Entry{generation, std::chrono::steady_clock::now(), std::move(body)};
    }

  private:
    static constexpr auto maxAge = std::chrono::seconds(2);
    struct Entry {
        std::uint64_t generation;
        std::chrono::steady_clock::time_point built;
        std::shared_ptr<const std::string> body;
    };
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

HttpResponse leaderboard(ApiContext& api, LeaderboardCache& cache, const HttpRequest& request) {
    Form form;
    if (auto error = readForm(request, form))
        return *error;
    std::optional<std::int64_t> requester;
    if (auto error = authenticate(api, request, form, TokenRule::Optional, requester))
        return *error;
    std::int64_t scope = 0;
    if (auto error = requireNumber(form, "leader_board_type", 1, 4, scope))
        return *error;

    // With a token the dealership and brand scopes list the requester's own circle; without one
    // they list the whole group.
    LeaderFilter filter = LeaderFilter::Everyone;
    std::string key = std::to_string(scope);
    if (requester && (scope == 2 || scope == 3)) {
        auto me = api.store.findUser(*requester);
        if (!me)
            return fail(401, "Unauthenticated.");
        filter = scope == 2 ? LeaderFilter::SameDealership : LeaderFilter::SharedBrand;
        if (scope == 2) {
            key += "|d|" + me->dealerCode;
        } else {
            key += "|b";
            for (const auto& brand : me->brands)
                key += "|" + brand;
        }
    }
    const std::uint64_t generation = api.generation.load();
    if (auto cached = cache.find(key, generation))
        return HttpResponse::json(200, std::move(cached));

    Json data = Json::array();
    for (const auto& row :
         api.store.leaderboard(static_cast<int>(scope), filter, requester.value_or(0))) {
        Json j;
        j["id"] = row.userId;
        j["leaderboard_type"] = scope;
        j["player_name"] = row.playerName;
        j["played"] = row.played;
        j["won"] = row.won;
        j["created_at"] = isoTime(row.createdAt);
        j["updated_at"] = isoTime(row.updatedAt);
        data.push_back(std::move(j));
    }
    Json body;
    body["success"] = true;
    body["message"] = "Leaderboard";
    body["data"] = std::move(data);
    auto text = std::make_shared<const std::string>(toText(body));
    cache.put(key, generation, text);
    return HttpResponse::json(200, std::move(text));
}

HttpResponse league(ApiContext& api, const HttpRequest& request) {
    Form form;
    if (auto error = readForm(request, form))
        return *error;
    std::optional<std::int64_t> requester;
    if (auto error = authenticate(api, request, form, TokenRule::Required, requester))
        return *error;
    std::int64_t userId = 0;
    if (auto error = requireNumber(form, "user_id", 1, INT64_MAX, userId))
        return *error;
    auto me = api.store.findUser(userId);
    if (!me)
        return fail(404, "No such user.");

    const Month month = Month::of(api.clock.now(request));
    const auto rows = api.store.monthPoints(month.key());
    const auto& thresholds = api.config.leagueThresholds;
    std::int64_t myPoints = 0;
    for (const auto& row : rows) {
        if (row.user.id == userId)
            myPoints = row.points;
    }
    const int tier = tierOf(myPoints, thresholds);

    // Rows come best first, ties by id: the rank is the position among the tier's players, and a
    // user without points this month stands after everyone who has some.
    Json top = Json::array();
    std::int64_t rank = 0;
    std::int64_t position = 0;
    for (const auto& row : rows) {
        if (tierOf(row.points, thresholds) != tier)
            continue;
        ++position;
        if (row.user.id == userId)
            rank = position;
        if (static_cast<int>(top.size()) < api.config.leagueTop) {
            Json j = playerJson(row);
            j.erase("user_id");
            top.push_back(std::move(j));
        }
    }
    if (rank == 0)
        rank = position + 1;

    Json mine;
    mine["userRank"] = rank;
    mine["score"] = myPoints;
    mine["player_name"] = me->playerName;
    mine["organization_name"] = me->organizationName;
    mine["emp_code"] = me->empCode;
    mine["job_role"] = me->jobRole;
    Json body;
    body["success"] = true;
    body["message"] = "League";
    body["data"]["league_name"] = leagueName(tier);
    body["data"]["count_down_date"] = month.lastDay();
    body["data"]["my_detail"] = std::move(mine);
    body["data"]["top_rank_list"] = std::move(top);
    return succeed(body);
}

HttpResponse archive(ApiContext& api, const HttpRequest& request) {
    Form form;
    if (auto error = readForm(request, form))
        return *error;
    std::optional<std::int64_t> requester;
    if (auto error = authenticate(api, request, form, TokenRule::Optional, requester))
        return *error;

    const Month current = Month::of(api.clock.now(request));
    Json months = Json::object();
    for (int back = 1; back <= 3; ++back) {
        const Month month = current.plus(-back);
        std::vector<Json> tiers(tierCount, Json::array());
        for (const auto& row : api.store.monthPoints(month.key())) {
            auto& players =
                tiers[static_cast<std::size_t>(tierOf(row.points, api.config.leagueThresholds))];
            if (static_cast<int>(players.size()) < api.config.archiveTop)
                players.push_back(playerJson(row));
        }
        // The client stops a month at its first tier without players, so tiers with players come
        // first, each group in tier order.
        Json leagues = Json::array();
        for (bool withPlayers : {true, false}) {
            for (int t = 0; t < tierCount; ++t) {
                if (tiers[static_cast<std::size_t>(t)].empty() == withPlayers)
                    continue;
                Json entry;
                entry["league"] = leagueName(t);
                entry["players"] = tiers[static_cast<std::size_t>(t)];
                leagues.push_back(std::move(entry));
            }
        }
        Json m;
        m["months"]["from"] = month.firstDay();
        m["months"]["to"] = month.lastDay();
        m["leagues"] = std::move(leagues);
        months["month" + std::to_string(back)] = std::move(m);
    }
    Json body;
    body["success"] = true;
    body["message"] = "Top players by league";
    body["data"]["top_players"] = std::move(months);
    return succeed(body);
}

}  // namespace

void registerStandings(Router& router, ApiContext& api) {
    auto cache = std::make_shared<LeaderboardCache>();
    router.add({"POST", "GET"}, "/v1/api/leaderboard", [&api, cache](const HttpRequest& request) {
        // A GET carries its form in the query, so a load tool can ask for a scope too.
        if (request.method == "GET") {
            HttpRequest copy = request;
            copy.body = request.query;
            return leaderboard(api, *cache, copy);
        }
        return leaderboard(api, *cache, request);
    });
    router.add({"POST"}, "/v1/api/league",
               [&api](const HttpRequest& request) { return league(api, request); });
    router.add({"POST", "GET"}, "/v1/api/top-players-by-league",
               [&api](const HttpRequest& request) { return archive(api, request); });
}

}  // namespace server
