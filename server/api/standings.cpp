// Leaderboards by scope, the current league of a user, and the archive of the last three months.
#include "server/api/api_context.h"
#include "server/http/entity.h"

#include <algorithm>
#include <cctype>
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

HttpResponse answer(const BoardReply& reply, const HttpRequest& request) {
    const bool gzip = acceptsGzip(request.header("accept-encoding"));
    HttpResponse response;
    if (matchesTag(request.header("if-none-match"), reply.etag, reply.gzipEtag)) {
        response.status = 304;
    } else {
        response = HttpResponse::json(200, gzip ? reply.gzip : reply.json);
        if (gzip)
            response.headers.emplace_back("Content-Encoding", "gzip");
    }
    response.headers.emplace_back("ETag", gzip ? reply.gzipEtag : reply.etag);
    response.headers.emplace_back("Vary", "Accept-Encoding");
    // Stored replies are checked again each time: a result recorded a moment ago must show.
    response.headers.emplace_back("Cache-Control", "no-cache");
    return response;
}

// The leaderboard reply. With mayBlock false (a network thread) it answers only from memory and
// gives nothing when the store must be asked or the reply built first.
std::optional<HttpResponse> leaderboard(ApiContext& api, const HttpRequest& request,
                                        bool mayBlock) {
    // A GET carries its form in the query, so a load tool can ask for a scope too.
    auto form = Form::parse(request.method == "GET" ? request.query : request.body);
    if (!form)
        return fail(400, "The request body is not a URL-encoded form.");
    std::optional<std::int64_t> requester;
    if (auto error = authenticate(api, request, *form, TokenRule::Optional, requester))
        return *error;
    std::int64_t scope = 0;
    if (auto error = requireNumber(*form, "leader_board_type", 1, 4, scope))
        return *error;

    // With a token the dealership and brand scopes list the requester's own circle; without one
    // they list the whole group.
    BoardFilter filter;
    filter.scope = static_cast<int>(scope);
    if (requester && (scope == 2 || scope == 3)) {
        auto me = api.leaderboards.player(*requester);
        if (!me) {
            // Signed in on another server that shares the store.
            if (!mayBlock)
                return std::nullopt;
            auto user = api.store.findUser(*requester);
            if (!user)
                return fail(401, "Unauthenticated.");
            api.leaderboards.userSaved(*user);
            me = api.leaderboards.player(*requester);
        }
        if (scope == 2) {
            filter.kind = LeaderFilter::SameDealership;
            filter.dealerCode = me->dealerCode;
        } else {
            filter.kind = LeaderFilter::SharedBrand;
            filter.brands = me->brands;
        }
    }
    auto reply = api.leaderboards.cached(filter);
    if (!reply) {
        if (!mayBlock)
            return std::nullopt;
        reply = api.leaderboards.build(filter);
    }
    return answer(*reply, request);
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
    router.add(
        {"POST", "GET"}, "/v1/api/leaderboard",
        [&api](const HttpRequest& request) { return *leaderboard(api, request, true); },
        [&api](const HttpRequest& request) { return leaderboard(api, request, false); });
    router.add({"POST"}, "/v1/api/league",
               [&api](const HttpRequest& request) { return league(api, request); });
    router.add({"POST", "GET"}, "/v1/api/top-players-by-league",
               [&api](const HttpRequest& request) { return archive(api, request); });
}

}  // namespace server
