// The packaged files' folder.
#include "engine/sdl/assets.h"

#include <cstdlib>

namespace engine::sdl {

// Builds paths under the asset folder, treating an empty environment variable as unset and leaving
// names that start with / unchanged.
std::string assets_dir() {
    if (const char* env = std::getenv("DUELVANE_ASSETS"); env && *env)
        return env;
    return DUELVANE_ASSETS_DIR;
}

std::string asset_path(const std::string& relative) {
    if (!relative.empty() && relative.front() == '/')
        return relative;
    return assets_dir() + "/" + relative;
}

}  // namespace engine::sdl
