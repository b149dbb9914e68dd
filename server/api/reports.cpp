// Match reports (start, win) and presence (set-online-status, get-online-users).
#include "server/api/api_context.h"
#include "server/api/solo_check.h"
#include "server/auth/handoff.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace server {

namespace {

// Records match starts, wins and presence for the signed-in user, and lists who else is online.
// Each handler begins with signedInForm(), which yields a user id already matched to the token,
// then checks its own fields before it touches the store. The counter row that a recorded start or
// win returns goes straight to the leaderboards, so their ranking follows the store without a
// reload.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The common start of the user's own reports: a form, a token, and the user_id it names.
std::optional<HttpResponse> signedInForm(ApiContext& api, const HttpRequest& request, Form& form,
                                         std::int64_t& userId) {
    // The form must be parsed before the token check, which compares the user_id values in it with
    // the token.
    if (auto error = readForm(request, form))
        return error;
    std::optional<std::int64_t> requester;
    if (auto error = authenticate(api, request, form, TokenRule::Required, requester))
        return error;
    // The token check lets a form without user_id pass, so the field is demanded here. Its value
    // then equals the requester, because every user_id has been compared with the token.
    if (auto error = requireNumber(form, "user_id", 1, INT64_MAX, userId))
        return error;
    return std::nullopt;
}

// The answer to a report that names no match the server saw, or one already answered. The
// honest client never meets it: its reports follow the server's own record.
HttpResponse noSuchMatch(const std::string& message) {
    std::fprintf(stderr, "duelvane-server: match report refused: %s\n", message.c_str());
    return fail(409, message);
}

// How far back a report may find its online match: the start report goes out as the players
// sit down, the win report once the result screen shows.
constexpr std::int64_t kOnlineStartReportSeconds = 10 * 60;
constexpr std::int64_t kOnlineWinReportSeconds = 2 * 60 * 60;

std::optional<HttpResponse> limitReports(ApiContext& api, std::int64_t userId, std::int64_t now) {
    const std::string key = std::to_string(userId);
    if (const std::int64_t wait = api.reportLimiter.attempt(key, key, now)) {
        HttpResponse response = fail(429, "Too many match reports. Please try again in a minute.");
        response.headers.emplace_back("Retry-After", std::to_string(wait));
        return response;
    }
    return std::nullopt;
}

void countersChanged(ApiContext& api, const std::vector<CounterRow>& rows) {
    for (const CounterRow& row : rows)
        api.leaderboards.counterChanged(row);
}

HttpResponse matchStart(ApiContext& api, const HttpRequest& request) {
    Form form;
    std::int64_t userId = 0, scope = 0;
    if (auto error = signedInForm(api, request, form, userId))
        return *error;
    if (auto error = requireNumber(form, "leader_board_type", 1, 4, scope))
        return *error;
    const std::int64_t now = api.clock.now(request);
    if (auto limited = limitReports(api, userId, now))
        return *limited;
    if (!api.store.findUser(userId))
        return fail(404, "No such user.");

    Json body;
    body["success"] = true;
    body["message"] = "Match start recorded.";
    if (scope != 1) {
        // The room service records an online match itself when its two players sit down; the
        // device's report is answered once for that match and counts nothing more.
        for (const MatchRecord& m :
             api.store.recentMatches(userId, "online", now - kOnlineStartReportSeconds)) {
            if (m.endedAt == 0 && (m.scope == 0 || m.scope == scope) &&
                api.store.acknowledge(m.id, userId, MatchReport::Start)) {
                body["match_id"] = m.id;
                return succeed(body);
            }
        }
        return noSuchMatch("No online match of yours has started in this scope.");
    }
    std::int64_t gameType = 0;
    if (form.last("game_type")) {
        if (auto error = requireNumber(form, "game_type", 0, 1, gameType))
            return *error;
    }
    MatchRecord match;
    match.id = randomHex(16);
    match.kind = "solo";
    match.scope = 1;
    match.gameType = static_cast<int>(gameType);
    match.seed = api.config.testMatchSeed.value_or(
        static_cast<std::int64_t>(std::stoul(randomHex(4), nullptr, 16) & 0x7fffffff));
    match.userA = userId;
    match.createdAt = now;
    match.ackStartA = true;
    api.store.createMatch(match);
    if (auto rows = api.store.beginMatch(match.id, 1, match.gameType, now))
        countersChanged(api, *rows);
    api.store.acknowledge(match.id, userId, MatchReport::Start);
    body["match_id"] = match.id;
    body["seed"] = std::to_string(match.seed);  // as text: a client reads it whole
    return succeed(body);
}

HttpResponse matchWin(ApiContext& api, const HttpRequest& request) {
    Form form;
    std::int64_t userId = 0, scope = 0;
    if (auto error = signedInForm(api, request, form, userId))
        return *error;
    if (auto error = requireNumber(form, "leader_board_type", 1, 4, scope))
        return *error;
    const std::int64_t now = api.clock.now(request);
    if (auto limited = limitReports(api, userId, now))
        return *limited;
    if (!api.store.findUser(userId))
        return fail(404, "No such user.");
    // The score the device names is not taken: what a win is worth is the server's to say.
    Json body;
    body["success"] = true;
    body["message"] = "Match win recorded.";
    if (scope != 1) {
        // The room service recorded the online result as it decided it; the winner's report is
        // answered once, and anyone else's is refused.
        for (const MatchRecord& m :
             api.store.recentMatches(userId, "online", now - kOnlineWinReportSeconds)) {
            if (m.scope == scope && m.endedAt != 0 && m.winner == userId && !m.ackWin &&
                api.store.acknowledge(m.id, userId, MatchReport::Win)) {
                body["match_id"] = m.id;
                return succeed(body);
            }
        }
        return noSuchMatch("No online match won in this scope is waiting for its report.");
    }
    const std::string id = form.last("match_id").value_or("");
    if (id.empty()) {
        std::fprintf(stderr, "duelvane-server: matchwin of user %lld names no match\n",
                     static_cast<long long>(userId));
        return fail(422, "The field match_id is missing.");
    }
    const auto match = api.store.findMatch(id);
    if (!match || match->kind != "solo" || match->userA != userId || match->endedAt != 0)
        return noSuchMatch("No solo match of yours with this id is waiting for its result.");
    const SoloVerdict verdict = checkSoloWin(api, *match, form, now);
    if (!verdict.won) {
        std::fprintf(stderr, "duelvane-server: matchwin of user %lld refused: %s\n",
                     static_cast<long long>(userId), verdict.reason.c_str());
        return fail(verdict.status, verdict.reason);
    }
    if (auto rows = api.store.endMatch(match->id, userId, 0, Month::of(now).key(), now)) {
        countersChanged(api, *rows);
        api.store.acknowledge(match->id, userId, MatchReport::Win);
        body["match_id"] = match->id;
        return succeed(body);
    }
    return noSuchMatch("No solo match of yours with this id is waiting for its result.");
}

HttpResponse setOnlineStatus(ApiContext& api, const HttpRequest& request) {
    Form form;
    std::int64_t userId = 0;
    if (auto error = signedInForm(api, request, form, userId))
        return *error;
    // The time stored here is what get-online-users measures against: a user drops off its list
    // once presenceSeconds have passed without another report.
    api.store.touchPresence(userId, api.clock.now(request));
    Json body;
    body["success"] = true;
    body["message"] = "Online status recorded.";
    return succeed(body);
}

HttpResponse onlineUsers(ApiContext& api, const HttpRequest& request) {
    Form form;
    std::int64_t userId = 0, scope = 0;
    if (auto error = signedInForm(api, request, form, userId))
        return *error;
    // Type 2 lists the requester's dealership, 3 those who share the named brand, and 4 everyone;
    // 1 is refused.
    if (auto error = requireNumber(form, "online_player_type", 2, 4, scope))
        return *error;
    auto me = api.store.findUser(userId);
    if (!me)
        return fail(404, "No such user.");

    std::string brand;
    if (scope == 2) {
        auto uno = form.last("uno_id");
        if (!uno || uno->empty())
            return fail(422, "The field uno_id is missing.");
        // The code must be the requester's own, so the form cannot be used to list another
        // dealership. As an empty uno_id has been refused, a requester without a dealer code
        // cannot get past this point.
        if (*uno != me->dealerCode)
            return fail(403, "The uno_id is not the dealer code of your dealership.");
    } else if (scope == 3) {
        auto name = form.last("brand_name");
        if (!name || name->empty())
            return fail(422, "The field brand_name is missing.");
        // Brands are stored in lower case at sign-in, so the name is folded before it is compared;
        // the refusal quotes it as it was sent.
        brand = lower(*name);
        if (std::find(me->brands.begin(), me->brands.end(), brand) == me->brands.end()) {
            return fail(403, "Your dealership does not sell the brand " + *name + ".");
        }
    }

    const std::int64_t now = api.clock.now(request);
    Json data = Json::array();
    // With a clock at 1000 and presenceSeconds at 60, the store is asked for users seen since 940.
    // The filters below then drop the requester and anyone outside the chosen group.
    for (const auto& user : api.store.seenSince(now - api.config.presenceSeconds)) {
        if (user.id == userId)
            continue;
        if (scope == 2 && user.dealerCode != me->dealerCode)
            continue;
        if (scope == 3 &&
            std::find(user.brands.begin(), user.brands.end(), brand) == user.brands.end())
            continue;
        Json j;
        j["id"] = user.id;
        // The same id goes out twice, as a number in "id" and as text in "user_id".
        j["user_id"] = std::to_string(user.id);
        j["emp_code"] = user.empCode;
        j["player_name"] = user.playerName;
        j["organization_name"] = user.organizationName;
        j["job_role"] = user.jobRole;
        j["status"] = "online";
        j["created_at"] = isoTime(user.createdAt);
        j["updated_at"] = isoTime(user.updatedAt);
        data.push_back(std::move(j));
    }
    Json body;
    body["success"] = true;
    // The message has to be chosen before data is moved into the body, since the moved-from array
    // no longer tells whether anyone was found.
    body["message"] = data.empty() ? "Nobody is online." : "Online users";
    body["data"] = std::move(data);
    return succeed(body);
}

}  // namespace

void registerReports(Router& router, ApiContext& api) {
    // Each handler captures the context by reference, so it must live as long as the router can
    // call them.
    router.add({"POST"}, "/v1/api/matchstart",
               [&api](const HttpRequest& r) { return matchStart(api, r); });
    router.add({"POST"}, "/v1/api/matchwin",
               [&api](const HttpRequest& r) { return matchWin(api, r); });
    router.add({"POST"}, "/v1/api/set-online-status",
               [&api](const HttpRequest& r) { return setOnlineStatus(api, r); });
    router.add({"POST"}, "/v1/api/get-online-users",
               [&api](const HttpRequest& r) { return onlineUsers(api, r); });
}

}  // namespace server
