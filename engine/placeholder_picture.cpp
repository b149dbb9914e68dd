// The picture shown in place of one that could not be downloaded (both builds share it).
#include "engine/picture_decode.h"

namespace engine {

PictureRef placeholder_picture() {
    // Built once: an 8 x 8 grey square, which the renderer stretches over the picture's place.
    static const PictureRef placeholder = [] {
        constexpr int side = 8;
        std::vector<std::uint8_t> rgba(side * side * 4);
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = rgba[i + 1] = rgba[i + 2] = 0x8A;
            rgba[i + 3] = 0xFF;
        }
        return make_picture(side, side, std::move(rgba));
    }();
    return placeholder;
}

bool is_placeholder(const PictureRef& p) {
    return p && p == placeholder_picture();
}

}  // namespace engine
