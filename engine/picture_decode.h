// Decoding downloaded PNG and JPEG bytes into RGBA pictures, and the placeholder picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ui.h"

namespace engine {

// Pictures larger than this on either side are refused rather than decoded, so a hostile or
// broken header cannot make the client allocate gigabytes.
inline constexpr int kMaxPictureSide = 8192;

// Decodes a PNG or JPEG (told apart by their signatures) into a row-major RGBA picture with its
// pivot at the centre. Gives none, and a reason in *error, for anything else or for damaged data.
PictureRef decode_picture(std::string_view bytes, std::string* error = nullptr);

// The picture shown in place of one that could not be downloaded: a small neutral grey square,
// the same shared picture every time.
PictureRef placeholder_picture();
bool is_placeholder(const PictureRef& p);

}  // namespace engine
