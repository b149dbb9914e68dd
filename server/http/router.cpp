// The router: exact and prefix routes, 404 and 405 answers, and a guard against handler errors.
#include "server/http/router.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace server {

// Keeps routes in registration order and answers a request with the first one whose path and
// method both fit. The intended path starts at answerInline on a network thread; when that yields
// nothing, dispatch scans the table again on a worker and runs the blocking handler. Neither takes
// a lock while reading the table, so registration must be finished before requests are served.
// Header lookup compares names exactly and returns an empty string for a missing header, which
// therefore looks the same as one sent empty.
std::string HttpRequest::header(const std::string& lowerName) const {
    for (const auto& [name, value] : headers) {
        if (name == lowerName)
            return value;
    }
    return {};
}

HttpResponse HttpResponse::json(int status, std::string body) {
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

HttpResponse HttpResponse::json(int status, std::shared_ptr<const std::string> body) {
    HttpResponse response;
    response.status = status;
    response.sharedBody = std::move(body);
    return response;
}

void Router::add(std::vector<std::string> methods, std::string path, RouteHandler handler,
                 Work work) {
    // Filled by position, so the order must follow the fields of Route; false marks an exact path,
    // and fast stays empty.
    routes_.push_back({std::move(methods), std::move(path), false, std::move(handler), work});
}

void Router::add(std::vector<std::string> methods, std::string path, RouteHandler handler,
                 FastHandler fast) {
    // The work kind is fixed to Blocking because answerInline sends Inline routes to dispatch
    // before it looks at fast.
    routes_.push_back({std::move(methods), std::move(path), false, std::move(handler),
                       Work::Blocking, std::move(fast)});
}

void Router::addPrefix(std::vector<std::string> methods, std::string prefix, RouteHandler handler,
                       Work work) {
    routes_.push_back({std::move(methods), std::move(prefix), true, std::move(handler), work});
}

bool Router::Route::matches(const HttpRequest& request) const {
    // The prefix "/media/cards/" takes "/media/cards/7.png" but not "/media/cards", which lacks
    // the final slash.
    return prefix ? request.path.starts_with(path) : request.path == path;
}

// The pointer refers into routes_, so adding another route may invalidate it.
const Router::Route* Router::find(const HttpRequest& request) const {
    for (const auto& route : routes_) {
        if (route.matches(request) && std::find(route.methods.begin(), route.methods.end(),
                                                request.method) != route.methods.end())
            return &route;
    }
    return nullptr;
}

std::optional<HttpResponse> Router::answerInline(const HttpRequest& request) const {
    const Route* route = find(request);
    // With no route, dispatch only has a 404 or 405 to give; a custom not-found handler then runs
    // on the calling network thread and must not block.
    if (!route || route->work == Work::Inline)
        return dispatch(request);
    if (!route->fast)
        return std::nullopt;
    try {
        return route->fast(request);
    } catch (const std::exception& e) {
        // The blocking handler gets its turn, and reports its own failure if it has one.
        std::fprintf(stderr, "duelvane-server: %s %s failed on the network thread: %s\n",
                     request.method.c_str(), request.path.c_str(), e.what());
        return std::nullopt;
    }
}

void Router::setNotFound(RouteHandler handler) {
    notFound_ = std::move(handler);
}

HttpResponse Router::dispatch(const HttpRequest& request) const {
    // Separates 405 from 404: if "/a" is registered for GET only, a POST to it sets this and finds
    // no handler, while "/b" leaves it false.
    bool pathKnown = false;
    for (const auto& route : routes_) {
        const bool matches =
            route.prefix ? request.path.starts_with(route.path) : request.path == route.path;
        if (!matches)
            continue;
        pathKnown = true;
        if (std::find(route.methods.begin(), route.methods.end(), request.method) ==
            route.methods.end())
            continue;
        try {
            return route.handler(request);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "duelvane-server: %s %s failed: %s\n", request.method.c_str(),
                         request.path.c_str(), e.what());
            return HttpResponse::json(500,
                                      R"({"success":false,"message":"Internal server error."})");
        }
    }
    if (pathKnown) {
        auto response =
            HttpResponse::json(405, R"({"success":false,"message":"Method not allowed."})");
        return response;
    }
    if (notFound_)
        return notFound_(request);
    return HttpResponse::json(404, R"({"success":false,"message":"Not found."})");
}

}  // namespace server
