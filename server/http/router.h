// Maps a method and an exact path (or a path prefix) to a handler of plain records.
#pragma once

#include "server/http/http_types.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace server {

using RouteHandler = std::function<HttpResponse(const HttpRequest&)>;
// Answers from memory when it can, without blocking; nothing sends the request to the route's
// blocking handler on a worker.
using FastHandler = std::function<std::optional<HttpResponse>(const HttpRequest&)>;

// Where a handler runs. Blocking handlers (store, outbound calls) run on the listener's worker
// threads, so that they never hold up the network threads that WebSocket services share;
// Inline handlers answer from memory on the network thread at once.
enum class Work { Blocking, Inline };

class Router {
  public:
    // An exact path such as "/v1/api/cardlist"; methods is a list like {"GET", "POST"}.
    void add(std::vector<std::string> methods, std::string path, RouteHandler handler,
             Work work = Work::Blocking);
    // A Blocking route that tries fast on the network thread first.
    void add(std::vector<std::string> methods, std::string path, RouteHandler handler,
             FastHandler fast);
    // Every path that starts with prefix, such as "/media/cards/".
    void addPrefix(std::vector<std::string> methods, std::string prefix, RouteHandler handler,
                   Work work = Work::Blocking);
    // The answer for paths that nothing serves; by default a JSON 404.
    void setNotFound(RouteHandler handler);

    // Runs the matching handler. A known path with another method answers 405, an unknown path the
    // not-found handler. A handler that throws answers 500 without letting the error escape.
    [[nodiscard]] HttpResponse dispatch(const HttpRequest& request) const;
    // The answer when the request can be answered on a network thread now: an Inline route, a
    // fast handler that answers, or no route at all. Nothing: dispatch it on a worker.
    [[nodiscard]] std::optional<HttpResponse> answerInline(const HttpRequest& request) const;

  private:
    struct Route {
        std::vector<std::string> methods;
        std::string path;
        bool prefix = false;
        RouteHandler handler;
        Work work = Work::Blocking;
        FastHandler fast;
        [[nodiscard]] bool matches(const HttpRequest& request) const;
    };
    [[nodiscard]] const Route* find(const HttpRequest& request) const;
    std::vector<Route> routes_;
    RouteHandler notFound_;
};

}  // namespace server
