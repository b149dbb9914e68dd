// Finding the packaged files (fonts, sounds, pictures, the splash video) at run time.
#pragma once

#include <string>

namespace engine::sdl {

// The folder of packaged files: $DUELVANE_ASSETS if set, else the source tree's assets/.
std::string assets_dir();
// The full path of a file under the packaged files' folder ("fonts/DejaVuSans.ttf").
std::string asset_path(const std::string& relative);

}  // namespace engine::sdl
