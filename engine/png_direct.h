// The common kind of PNG decoded in one pass: the whole image data inflated at once by libdeflate
// (several times faster than zlib's inflate, which is most of libpng's time on a picture), then
// unfiltered straight into RGBA.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

// Decodes an 8-bit RGB or RGBA PNG that is not interlaced and carries no chunk that would change
// its colours (gamma, colour profile, chromaticities, significant bits, a transparent colour).
// Gives false for any other PNG, and for a damaged one, without judging it: libpng then decodes
// it or says what is wrong. Sides are at most max_side and the pixels at most max_pixels, or it
// gives false too. The pixels are exactly those libpng gives for the same file.
bool decode_png_direct(std::string_view bytes, int max_side, std::uint64_t max_pixels, int& width,
                       int& height, std::vector<std::uint8_t>& rgba);

}  // namespace engine
