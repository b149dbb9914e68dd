// Replies built once and served many times: their gzip form, entity tags, and the answer to one
// request with compression when it asks for it and 304 when it already holds the reply.
#pragma once

#include "server/http/http_types.h"

#include <memory>
#include <string>
#include <vector>

namespace server {

// The gzip form of a text (throws std::runtime_error when zlib fails).
std::string gzipOf(const std::string& text);
// A quoted strong entity tag of a text, with a suffix inside the quotes ("-gz" for its gzip form).
std::string entityTag(const std::string& text, const char* suffix);
// The comma-separated items of a header, trimmed.
std::vector<std::string> headerItems(const std::string& value);
// Whether Accept-Encoding takes gzip: named (or "*") without q=0.
bool acceptsGzip(const std::string& header);
// Whether If-None-Match names one of the tags (weak or strong, or "*").
bool matchesTag(const std::string& header, const std::string& tag, const std::string& gzipTag);

// One reply body in both forms, with their tags.
struct Entity {
    std::shared_ptr<const std::string> body;
    std::shared_ptr<const std::string> gzip;  // none: the body is sent as it is
    std::string etag;
    std::string gzipEtag;
    std::string contentType;

    // Builds both forms of a body (compress false: a format that gzip does not shrink).
    static Entity of(std::string body, std::string contentType, bool compress);
};

// The answer to a GET of the entity: 304 when If-None-Match names it, the gzip form to a client
// that accepts it, with its tag, Vary and the given Cache-Control.
HttpResponse answerEntity(const Entity& entity, const HttpRequest& request,
                          const std::string& cacheControl);

}  // namespace server
