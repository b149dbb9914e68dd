// Match reports (start, win) and presence (set-online-status, get-online-users).
#include "server/api/api_context.h"

#include <algorithm>
#include <cctype>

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

HttpResponse matchStart(ApiContext& api, const HttpRequest& request) {
    Form form;
    std::int64_t userId = 0, scope = 0;
    if (auto error = signedInForm(api, request, form, userId))
        return *error;
    if (auto error = requireNumber(form, "leader_board_type", 1, 4, scope))
        return *error;
    // Looked up even though the token is valid: a token can name a user the store does not hold,
    // and no counter should be made for one.
    if (!api.store.findUser(userId))
        return fail(404, "No such user.");
    // The store commits first and the row it returns is what gets ranked, so the leaderboards take
    // over its totals instead of counting for themselves.
    api.leaderboards.counterChanged(
        api.store.recordStart(userId, static_cast<int>(scope), api.clock.now(request)));
    Json body;
    body["success"] = true;
    body["message"] = "Match start recorded.";
    return succeed(body);
}

HttpResponse matchWin(ApiContext& api, const HttpRequest& request) {
    Form form;
    std::int64_t userId = 0, scope = 0, score = 0;
    if (auto error = signedInForm(api, request, form, userId))
        return *error;
    if (auto error = requireNumber(form, "leader_board_type", 1, 4, scope))
        return *error;
    // The client sends "score" twice; the last value counts, so a solo win ("0") earns no points.
    if (auto error = requireNumber(form, "score", 0, 1'000'000, score))
        return *error;
    // The range check above keeps the score small enough for the cast to int below; this list then
    // decides which of those values count. A score of 0 also has to be in the list to be accepted.
    const auto& accepted = api.config.acceptedScores;
    if (std::find(accepted.begin(), accepted.end(), score) == accepted.end()) {
        return fail(422,
                    "The score " + std::to_string(score) + " is not one a match can be worth.");
    }
    if (!api.store.findUser(userId))
        return fail(404, "No such user.");
    // The clock is read once, so the month key and the win's timestamp agree even when the request
    // falls on the turn of a month.
    const std::int64_t now = api.clock.now(request);
    api.leaderboards.counterChanged(api.store.recordWin(
        userId, static_cast<int>(scope), static_cast<int>(score), Month::of(now).key(), now));
    Json body;
    body["success"] = true;
    body["message"] = "Match win recorded.";
    return succeed(body);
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
