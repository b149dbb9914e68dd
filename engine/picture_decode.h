// Decoding downloaded PNG and JPEG bytes into RGBA pictures, and the placeholder picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui.h"

namespace engine {

// Pictures larger than this on either side are refused rather than decoded, so a hostile or
// broken header cannot make the client allocate gigabytes.
inline constexpr int kMaxPictureSide = 8192;

// Decodes a PNG or JPEG (told apart by their signatures) into a row-major RGBA picture with its
// pivot at the centre; the same bytes decoded again give the same picture while it is alive.
// Gives none, and a reason in *error, for anything else or for damaged data.
PictureRef decode_picture(std::string_view bytes, std::string* error = nullptr);

// Decodes a picture's pixels again from the bytes it was decoded from (after a renderer released
// them); false when it has none.
bool decode_pixels(const Picture& p, std::vector<std::uint8_t>& rgba);

// The picture shown in place of one that could not be downloaded: a small neutral grey square,
// the same shared picture every time.
PictureRef placeholder_picture();
bool is_placeholder(const PictureRef& p);

}  // namespace engine
