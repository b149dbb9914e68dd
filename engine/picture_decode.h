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
// Nothing is drawn larger than the 1080 x 1920 canvas, so a picture with more pixels than that is
// shrunk by a whole factor while it is decoded (a row at a time): six hostile 8192 x 8192 PNGs
// hold 45 MB, not 1.6 GB.
inline constexpr int kMaxPicturePixels = 1080 * 1920;
// Decoded pixels held by pictures not yet handed to a renderer, in all: past it a picture keeps
// only its encoded bytes (and its size), and its pixels are decoded when it is first drawn.
inline constexpr std::size_t kDecodedPictureBudget = 128u << 20;

// Decodes a PNG or JPEG (told apart by their signatures) into a row-major RGBA picture with its
// pivot at the centre, at most kMaxPicturePixels; the same bytes decoded again give the same
// picture while it is alive. Gives none, and a reason in *error, for anything else or for damaged
// data.
PictureRef decode_picture(std::string_view bytes, std::string* error = nullptr);

// Decodes a picture's pixels again from the bytes it was decoded from (after a renderer released
// them); false when it has none.
bool decode_pixels(const Picture& p, std::vector<std::uint8_t>& rgba);

// The picture shown in place of one that could not be downloaded: a small neutral grey square,
// the same shared picture every time.
PictureRef placeholder_picture();
bool is_placeholder(const PictureRef& p);

}  // namespace engine
