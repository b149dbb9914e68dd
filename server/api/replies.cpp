// Reply helpers, form reading and the token check shared by the endpoints.
#include "server/api/api_context.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace server {

// Gives the endpoints common JSON replies, form and number reading, and the token check. The
// checking helpers return an error response to send, or nothing when the request may go on, and
// hand their result back through a reference parameter. An endpoint reads the form first, since
// both the token check and the number checks look into it.
HttpResponse fail(int status, const std::string& message) {
    Json body;
    body["success"] = false;
    body["message"] = message;
    return HttpResponse::json(status, toText(body));
}

HttpResponse succeed(const Json& body) {
    return HttpResponse::json(200, toText(body));
}

// The replace handler turns bytes that are not UTF-8 into U+FFFD; by default dump() would throw on
// them, and names come from outside.
std::string toText(const Json& body) {
    return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<HttpResponse> readForm(const HttpRequest& request, Form& form) {
    auto parsed = Form::parse(request.body);
    if (!parsed)
        return fail(400, "The request body is not a URL-encoded form.");
    form = std::move(*parsed);
    return std::nullopt;
}

// The whole text must be the number: "", "+5", " 5", "5x" and values beyond 64 bits all give
// nothing. "-5" is accepted, so the range is left to the caller.
std::optional<std::int64_t> parseWhole(const std::string& text) {
    std::int64_t value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        return std::nullopt;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// Both bounds are inclusive, and out is written only on success. Of a repeated field the last
// value counts.
std::optional<HttpResponse> requireNumber(const Form& form, const char* name, std::int64_t low,
                                          std::int64_t high, std::int64_t& out) {
    auto text = form.last(name);
    if (!text)
        return fail(422, std::string("The field ") + name + " is missing.");
    auto value = parseWhole(*text);
    if (!value)
        return fail(422, std::string("The field ") + name + " must be a whole number.");
    if (*value < low || *value > high) {
        return fail(422, std::string("The field ") + name + " must be from " + std::to_string(low) +
                             " to " + std::to_string(high) + ".");
    }
    out = *value;
    return std::nullopt;
}

std::optional<HttpResponse> authenticate(const ApiContext& api, const HttpRequest& request,
                                         const Form& form, TokenRule rule,
                                         std::optional<std::int64_t>& user) {
    const std::string header = request.header("authorization");
    if (header.empty()) {
        if (rule == TokenRule::Required)
            return fail(401, "Unauthenticated.");
        // Without a header an optional token leaves user untouched. A header that is present must
        // hold a good token even then, or the reply is 401.
        return std::nullopt;
    }
    std::string scheme = header.substr(0, std::min<std::size_t>(header.size(), 7));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (scheme != "bearer ")
        return fail(401, "Unauthenticated.");
    // Comparing with the seven characters of "bearer " has shown that the header is at least that
    // long, so cutting them off stays in range.
    user = api.tokens.verify(std::string_view(header).substr(7), api.clock.now(request));
    if (!user)
        return fail(401, "Unauthenticated.");
    // Every user_id is compared, not just the last, so whichever one an endpoint reads later is
    // the token's user. A form without the field passes here.
    for (const auto& value : form.all("user_id")) {
        auto named = parseWhole(value);
        if (!named)
            return fail(422, "The field user_id must be a whole number.");
        if (*named != *user)
            return fail(403, "The user_id does not match the signed-in user.");
    }
    return std::nullopt;
}

}  // namespace server
