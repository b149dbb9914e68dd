// Plain request and response records that handlers see, so that no handler needs Beast.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace server {

// One HTTP request as the router hands it to a handler. Header names are lower case.
struct HttpRequest {
    std::string method;  // "GET", "POST" ...
    std::string target;  // the raw request target, path and query
    std::string path;    // the target without its query, not decoded
    std::string query;   // the part after '?', not decoded
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string remoteAddress;  // the peer's IP address as text

    // The value of the first header of that (lower-case) name, or the empty text.
    [[nodiscard]] std::string header(const std::string& lowerName) const;
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    // When set, sent instead of body without copying it: for large replies that many requests
    // share (a cached list).
    std::shared_ptr<const std::string> sharedBody;
    std::vector<std::pair<std::string, std::string>> headers;  // extra headers

    static HttpResponse json(int status, std::string body);
    static HttpResponse json(int status, std::shared_ptr<const std::string> body);
};

}  // namespace server
