// The browser build of the game served from a folder under a path prefix (/play/): every file is
// read and compressed once at start, and answered from memory with its content type, gzip for a
// client that asks, and entity tags for cache validation.
#pragma once

#include "server/http/entity.h"
#include "server/http/router.h"

#include <filesystem>
#include <map>
#include <string>

namespace server {

class StaticFiles {
  public:
    // Reads every regular file below root (links that leave it are skipped). Throws
    // std::runtime_error when root is not a folder.
    StaticFiles(const std::filesystem::path& root, std::string prefix);

    // GET prefix + relative path; the prefix alone is index.html; the prefix without its slash
    // is sent to the prefix (the page's relative addresses need it), its query kept.
    void registerRoutes(Router& router) const;
    [[nodiscard]] HttpResponse answer(const HttpRequest& request) const;
    [[nodiscard]] std::size_t fileCount() const { return files_.size(); }

    // The content type of a file name by its ending.
    static std::string contentTypeOf(const std::string& name);

  private:
    std::string prefix_;
    std::map<std::string, Entity> files_;  // by path relative to the root, "/"-separated
};

}  // namespace server
