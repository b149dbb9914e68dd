// Serving a folder's files from memory under a path prefix.
#include "server/http/static_files.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace server {

namespace {

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Formats already compressed gain nothing from gzip.
bool compressible(const std::string& type) {
    return type.rfind("image/png", 0) != 0 && type.rfind("image/jpeg", 0) != 0 &&
           type.rfind("video/", 0) != 0;
}

}  // namespace

std::string StaticFiles::contentTypeOf(const std::string& name) {
    static const std::pair<const char*, const char*> types[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".json", "application/json"},
        {".css", "text/css; charset=utf-8"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".svg", "image/svg+xml"},
        {".ttf", "font/ttf"},
        {".wav", "audio/wav"},
        {".mp4", "video/mp4"},
        {".txt", "text/plain; charset=utf-8"},
    };
    for (const auto& [ending, type] : types)
        if (endsWith(name, ending))
            return type;
    return "application/octet-stream";
}

StaticFiles::StaticFiles(const std::filesystem::path& root, std::string prefix)
    : prefix_(std::move(prefix)) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        throw std::runtime_error("the web root " + root.string() + " is not a folder");
    const fs::path base = fs::canonical(root);
    for (auto it = fs::recursive_directory_iterator(base, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        // A link to somewhere outside the root is not served.
        const fs::path real = fs::canonical(it->path(), ec);
        if (ec ||
            std::mismatch(base.begin(), base.end(), real.begin(), real.end()).first != base.end())
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string relative = fs::relative(it->path(), base, ec).generic_string();
        if (ec || relative.empty())
            continue;
        const std::string type = contentTypeOf(relative);
        files_.emplace(relative, Entity::of(text.str(), type, compressible(type)));
    }
}

void StaticFiles::registerRoutes(Router& router) const {
    router.addPrefix(
        {"GET"}, prefix_, [this](const HttpRequest& r) { return answer(r); }, Work::Inline);
    const std::string bare = prefix_.substr(0, prefix_.size() - 1);
    router.add(
        {"GET"}, bare,
        [this](const HttpRequest& r) {
            HttpResponse moved;
            moved.status = 301;
            moved.contentType = "text/plain; charset=utf-8";
            moved.headers.emplace_back("Location",
                                       prefix_ + (r.query.empty() ? "" : "?" + r.query));
            return moved;
        },
        Work::Inline);
}

HttpResponse StaticFiles::answer(const HttpRequest& request) const {
    std::string relative = request.path.substr(prefix_.size());
    if (relative.empty() || relative.back() == '/')
        relative += "index.html";
    // Only the names read at start are served: no request reaches the file system.
    auto it = files_.find(relative);
    if (it == files_.end()) {
        HttpResponse missing;
        missing.status = 404;
        missing.contentType = "text/plain; charset=utf-8";
        missing.body = "not found\n";
        return missing;
    }
    // Every file is checked again on each load (a 304 costs little), so a new build shows at
    // once.
    return answerEntity(it->second, request, "no-cache");
}

}  // namespace server
