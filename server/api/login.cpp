// userlogin: the operator looks the employee up, the server stores the user and signs a token.
#include "server/api/api_context.h"
#include "server/auth/handoff.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <regex>

namespace server {

namespace {

// The one answer to every hand-off that cannot sign in (missing, forged, expired, or naming
// someone else), so that the answer tells nothing about which.
constexpr const char* kHandOffRefused =
    "The sign-in needs the host app's hand-off; please open the game from the app again.";

// Signs an employee in: the form's identifier passes the attempt limiter and a pattern check, the
// operator's API supplies the record, and the user is saved, passed to the leaderboards and given
// a token. The JSON helpers treat absent or wrongly typed fields as empty, so a nested record can
// be read without a test at each level. Failures share the success reply's shape, with an empty
// token and the message repeated in "error", which is null on success. Outcomes from the limiter
// onwards are logged.
Json loginReply(bool success, const std::string& msg, const std::string& token) {
    Json body;
    body["success"] = success;
    body["error"] = success ? Json() : Json(msg);
    body["msg"] = msg;
    body["token"] = token;
    body["match_status"] = 0;
    return body;
}

HttpResponse loginFailure(int status, const std::string& msg) {
    return HttpResponse::json(status, toText(loginReply(false, msg, "")));
}

std::string text(const Json& object, const char* key) {
    if (!object.is_object())
        return {};
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Returns a reference, so a missing key yields the static null, which outlives the call. As null
// is not an object either, calls can be nested: a missing "organization" simply leads to an empty
// title.
const Json& member(const Json& object, const char* key) {
    static const Json none;
    if (!object.is_object())
        return none;
    auto it = object.find(key);
    return it == object.end() ? none : *it;
}

// The dealership's brands: strings, or records with a title, lower-cased.
std::vector<std::string> brandsOf(const Json& dealership) {
    std::vector<std::string> out;
    const Json& dealer = member(dealership, "dealer");
    // The dealership's own list wins, even when it is empty; the nested dealer's list is used only
    // if the first is not an array.
    const Json& list = member(dealership, "brands").is_array() ? member(dealership, "brands")
                                                               : member(dealer, "brands");
    if (!list.is_array())
        return out;
    for (const auto& item : list) {
        std::string name = item.is_string() ? item.get<std::string>() : text(item, "title");
        // The brand look-ups of get-online-users compare against lower-case names, so this folding
        // must stay in step with theirs. The unsigned char parameter matters because tolower is
        // undefined for negative values.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (!name.empty())
            out.push_back(name);
    }
    return out;
}

void logLine(const std::string& address, const std::string& employee, const std::string& outcome) {
    // The identifier has passed the pattern check (or is left out), so it cannot forge a line.
    std::fprintf(stderr, "duelvane-server: userlogin from %s employee %s: %s\n", address.c_str(),
                 employee.c_str(), outcome.c_str());
}

// The client's address: the peer's, or behind a trusted front proxy the X-Real-IP it set, taken
// only when it is an IP address (it is counted and logged).
std::string clientAddress(const ApiContext& api, const HttpRequest& request) {
    const auto& proxies = api.config.trustedProxies;
    if (std::find(proxies.begin(), proxies.end(), request.remoteAddress) == proxies.end())
        return request.remoteAddress;
    const std::string forwarded = request.header("x-real-ip");
    unsigned char buffer[sizeof(in6_addr)];
    if (inet_pton(AF_INET, forwarded.c_str(), buffer) == 1 ||
        inet_pton(AF_INET6, forwarded.c_str(), buffer) == 1)
        return forwarded;
    return request.remoteAddress;
}

HttpResponse userLogin(ApiContext& api, const HttpRequest& incoming) {
    static const std::regex plainIdentifier("[0-9A-Za-z_-]{1,64}");
    HttpRequest request = incoming;
    request.remoteAddress = clientAddress(api, incoming);
    const std::int64_t now = api.clock.now(request);
    Form form;
    if (auto error = readForm(request, form))
        return *error;
    const std::string handOff = form.last("hand_off").value_or("");
    std::string employee = form.last("employee_id").value_or("");
    std::optional<std::string> signedFor;
    if (!handOff.empty()) {
        signedFor = verifyHandOff(api.config.handoffKey, handOff, now);
        // A verified hand-off names the employee; a different employee_id beside it is refused
        // below like a hand-off that does not verify.
        if (signedFor && (employee.empty() || employee == *signedFor))
            employee = *signedFor;
        else
            signedFor.reset();
    }
    const bool plain = std::regex_match(employee, plainIdentifier);
    // Only a plain identifier has a window of its own; anything else counts against the address.
    if (const std::int64_t wait = api.signInLimiter().attempt(
            request.remoteAddress, plain ? employee : std::string(), now)) {
        logLine(request.remoteAddress, plain ? employee : "-",
                "refused, too many sign-in attempts");
        HttpResponse response =
            fail(429, "Too many sign-in attempts. Please try again in a minute.");
        response.headers.emplace_back("Retry-After", std::to_string(wait));
        return response;
    }
    if (!handOff.empty() && !signedFor) {
        logLine(request.remoteAddress, plain ? employee : "-",
                "refused, the hand-off does not verify");
        return loginFailure(401, kHandOffRefused);
    }
    if (handOff.empty() && !api.config.allowBareEmployeeCode) {
        logLine(request.remoteAddress, plain ? employee : "-", "refused, no signed hand-off");
        return loginFailure(401, kHandOffRefused);
    }
    if (!plain) {
        logLine(request.remoteAddress, "-", "refused, not a plain identifier");
        return loginFailure(422,
                            "The field employee_id must be 1 to 64 letters, digits, '-' or '_'.");
    }

    const OperatorReply reply = api.operatorApi.employeeDetail(employee);
    if (reply.status != 200) {
        logLine(request.remoteAddress, employee,
                "operator's API failed (" +
                    (reply.status ? "HTTP " + std::to_string(reply.status) : reply.error) + ")");
        return loginFailure(502, "The employee directory cannot be reached; try again later.");
    }
    const Json detail = Json::parse(reply.body, nullptr, false);
    const Json& data = member(detail, "data");
    const std::string empCode = text(data, "emp_code");
    const Json& id = member(data, "id");
    if (empCode.empty()) {
        logLine(request.remoteAddress, employee, "not found");
        return loginFailure(404, "User not found");
    }
    if (!id.is_number_integer() || id.get<std::int64_t>() <= 0) {
        logLine(request.remoteAddress, employee, "operator's API sent no user id");
        return loginFailure(502, "The employee directory sent an unusable record.");
    }

    User user;
    user.id = id.get<std::int64_t>();
    user.empCode = empCode;
    user.playerName = text(member(data, "user_profile"), "screen_name");
    user.organizationName = text(member(data, "organization"), "title");
    user.jobRole = text(member(data, "job_role"), "title");
    const Json& dealership = member(data, "Dealership");
    user.dealerCode = text(member(dealership, "dealer"), "uno");
    user.brands = brandsOf(dealership);
    api.store.saveUser(user, now);
    api.leaderboards.userSaved(user);

    logLine(request.remoteAddress, employee, "signed in as user " + std::to_string(user.id));
    return succeed(loginReply(true, "Login successful", api.tokens.issue(user.id, now)));
}

}  // namespace

void registerLogin(Router& router, ApiContext& api) {
    // The handler keeps a reference to the context, which must therefore outlive the router.
    router.add({"POST"}, "/v1/api/userlogin",
               [&api](const HttpRequest& r) { return userLogin(api, r); });
}

}  // namespace server
