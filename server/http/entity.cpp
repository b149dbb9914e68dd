// Gzip forms, entity tags and conditional answers of replies built once.
#include "server/http/entity.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace server {

std::string gzipOf(const std::string& text) {
    z_stream z{};
    // 15 + 16: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::runtime_error("zlib cannot start a gzip stream");
    }
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("zlib could not compress a reply");
    return out;
}

std::string entityTag(const std::string& text, const char* suffix) {
    char tag[48];
    std::snprintf(tag, sizeof tag, "\"%016zx%s\"", std::hash<std::string>{}(text), suffix);
    return tag;
}

std::vector<std::string> headerItems(const std::string& value) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t end = value.find(',', start);
        if (end == std::string::npos)
            end = value.size();
        std::string item = value.substr(start, end - start);
        const auto first = item.find_first_not_of(" \t");
        const auto last = item.find_last_not_of(" \t");
        if (first != std::string::npos)
            out.push_back(item.substr(first, last - first + 1));
        start = end + 1;
    }
    return out;
}

bool acceptsGzip(const std::string& header) {
    for (std::string item : headerItems(header)) {
        std::transform(item.begin(), item.end(), item.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        const auto semicolon = item.find(';');
        std::string coding = item.substr(0, semicolon);
        coding.erase(coding.find_last_not_of(" \t") + 1);
        if (coding != "gzip" && coding != "x-gzip" && coding != "*")
            continue;
        const auto q =
            semicolon == std::string::npos ? std::string::npos : item.find("q=", semicolon);
        if (q == std::string::npos)
            return true;
        const std::string weight = item.substr(q + 2);
        if (weight.find_first_not_of("0. \t") != std::string::npos)
            return true;
    }
    return false;
}

bool matchesTag(const std::string& header, const std::string& tag, const std::string& gzipTag) {
    for (std::string item : headerItems(header)) {
        if (item == "*")
            return true;
        if (item.starts_with("W/"))
            item.erase(0, 2);
        if (item == tag || (!gzipTag.empty() && item == gzipTag))
            return true;
    }
    return false;
}

Entity Entity::of(std::string body, std::string contentType, bool compress) {
    Entity e;
    e.etag = entityTag(body, "");
    if (compress) {
        std::string packed = gzipOf(body);
        // A body that gzip does not make smaller goes as it is.
        if (packed.size() < body.size()) {
            e.gzipEtag = entityTag(body, "-gz");
            e.gzip = std::make_shared<const std::string>(std::move(packed));
        }
    }
    e.body = std::make_shared<const std::string>(std::move(body));
    e.contentType = std::move(contentType);
    return e;
}

HttpResponse answerEntity(const Entity& entity, const HttpRequest& request,
                          const std::string& cacheControl) {
    const bool gzip = entity.gzip && acceptsGzip(request.header("accept-encoding"));
    HttpResponse response;
    if (matchesTag(request.header("if-none-match"), entity.etag, entity.gzipEtag)) {
        response.status = 304;
    } else {
        response.status = 200;
        response.contentType = entity.contentType;
        response.sharedBody = gzip ? entity.gzip : entity.body;
        if (gzip)
            response.headers.emplace_back("Content-Encoding", "gzip");
    }
    response.headers.emplace_back("ETag", gzip ? entity.gzipEtag : entity.etag);
    if (entity.gzip)
        response.headers.emplace_back("Vary", "Accept-Encoding");
    response.headers.emplace_back("Cache-Control", cacheControl);
    return response;
}

}  // namespace server
