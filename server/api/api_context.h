// What the endpoint handlers share: the store, tokens, settings, clock, and reply helpers.
#pragma once

#include "server/api/clock.h"
#include "server/api/leaderboards.h"
#include "server/auth/login_limiter.h"
#include "server/auth/operator_client.h"
#include "server/auth/token_service.h"
#include "server/config/server_config.h"
#include "server/http/form.h"
#include "server/http/http_types.h"
#include "server/http/router.h"
#include "server/store/store.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>

namespace server {

using Json = nlohmann::ordered_json;

struct ApiContext {
    ApiContext(Store& s, const TokenService& t, const ServerConfig& c, std::string url)
        : store(s),
          tokens(t),
          config(c),
          clock(c.testClock),
          publicUrl(std::move(url)),
          operatorApi(c.operatorApi, c.operatorCa),
          limiter(c.loginLimit, c.loginAddressLimit, c.loginWindowSeconds),
          reportLimiter(c.reportLimit, c.reportLimit, c.reportWindowSeconds),
          leaderboards(s, c.leaderboardReloadSeconds) {}

    Store& store;
    const TokenService& tokens;
    const ServerConfig& config;
    RequestClock clock;
    std::string publicUrl;
    OperatorClient operatorApi;
    LoginLimiter limiter;
    // A cluster's nodes count sign-in attempts together; without one the limiter above counts.
    AttemptLimiter* sharedLimiter = nullptr;
    AttemptLimiter& signInLimiter() { return sharedLimiter ? *sharedLimiter : limiter; }
    // Match reports per user (the same window counter, keyed by the user id).
    LoginLimiter reportLimiter;
    // Told of every committed change of users and counters.
    Leaderboards leaderboards;

    // The card list's reply body, built once: the catalogue changes only by seeding.
    std::shared_ptr<const std::string> cardlistBody;
    // Pictures by path ("/media/cards/c01.png"), loaded at start.
    std::map<std::string, std::string> media;
};

// {"success":false,"message":message} with that status.
HttpResponse fail(int status, const std::string& message);
HttpResponse succeed(const Json& body);
// Compact JSON text; bytes that are not UTF-8 become U+FFFD instead of failing the reply.
std::string toText(const Json& body);

// The body as a URL-encoded form, or a 400 reply.
std::optional<HttpResponse> readForm(const HttpRequest& request, Form& form);

// A whole decimal number, nothing else.
std::optional<std::int64_t> parseWhole(const std::string& text);

// The last value of a required field as a number in [low, high], or a 422 reply.
std::optional<HttpResponse> requireNumber(const Form& form, const char* name, std::int64_t low,
                                          std::int64_t high, std::int64_t& out);

enum class TokenRule { Required, Optional };
// Checks "Authorization: Bearer <token>". A missing token where one is required, or any token
// that does not verify, answers 401 {"success":false,"message":"Unauthenticated."}; a user_id
// field that names anyone else answers 403. user is set when a valid token came.
std::optional<HttpResponse> authenticate(const ApiContext& api, const HttpRequest& request,
                                         const Form& form, TokenRule rule,
                                         std::optional<std::int64_t>& user);

// Endpoint groups, each in its own file.
void registerCatalogue(Router& router, ApiContext& api);
void registerStandings(Router& router, ApiContext& api);
void registerReports(Router& router, ApiContext& api);
void registerLogin(Router& router, ApiContext& api);
void registerOperatorRelay(Router& router, ApiContext& api);

// Seeds the store from assets/catalogue/seed.json on the first start and builds the card list.
void loadCatalogue(ApiContext& api);
// Loads the card pictures and logos into api.media.
void loadMedia(ApiContext& api);

}  // namespace server
