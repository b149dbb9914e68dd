// Downloaded pictures in the browser: the bytes are checked and measured here (a PNG's or JPEG's
// header gives its size), and handed to the browser as they arrive, which decodes them off the
// main thread while the game goes on, so a picture is ready by the time it is first drawn. The
// decoded bitmap is the browser's; it is closed when the picture is freed here. The pixels never
// come into the module's memory.
#include "engine/picture_decode.h"

#include <cstdint>

#include "engine/web/bridge.h"

namespace engine {
namespace {

bool starts_with_bytes(std::string_view bytes, std::string_view signature) {
    return bytes.size() >= signature.size() && bytes.substr(0, signature.size()) == signature;
}

void set_error(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

unsigned byte_at(std::string_view b, std::size_t i) {
    return static_cast<unsigned char>(b[i]);
}

// The size in a PNG's header chunk.
bool png_size(std::string_view b, int& w, int& h) {
    if (b.size() < 24 || b.substr(12, 4) != "IHDR")
        return false;
    auto be32 = [&](std::size_t i) {
        return (byte_at(b, i) << 24) | (byte_at(b, i + 1) << 16) | (byte_at(b, i + 2) << 8) |
               byte_at(b, i + 3);
    };
    w = static_cast<int>(be32(16));
    h = static_cast<int>(be32(20));
    return true;
}

// The size in a JPEG's first start-of-frame segment.
bool jpeg_size(std::string_view b, int& w, int& h) {
    std::size_t i = 2;
    while (i + 9 < b.size()) {
        if (byte_at(b, i) != 0xFF)
            return false;
        unsigned marker = byte_at(b, i + 1);
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        std::size_t len = (byte_at(b, i + 2) << 8) | byte_at(b, i + 3);
        bool sof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            h = static_cast<int>((byte_at(b, i + 5) << 8) | byte_at(b, i + 6));
            w = static_cast<int>((byte_at(b, i + 7) << 8) | byte_at(b, i + 8));
            return true;
        }
        if (len < 2)
            return false;
        i += 2 + len;
    }
    return false;
}

}  // namespace

PictureRef decode_picture(std::string_view bytes, std::string* error) {
    int w = 0, h = 0;
    bool known = false;
    if (starts_with_bytes(bytes, "\x89PNG\r\n\x1a\n"))
        known = png_size(bytes, w, h);
    else if (starts_with_bytes(bytes, "\xFF\xD8\xFF"))
        known = jpeg_size(bytes, w, h);
    else {
        set_error(error, "not a PNG or JPEG picture");
        return nullptr;
    }
    if (!known || w <= 0 || h <= 0) {
        set_error(error, "a damaged picture header");
        return nullptr;
    }
    if (w > kMaxPictureSide || h > kMaxPictureSide) {
        set_error(error, "the picture is larger than " + std::to_string(kMaxPictureSide) +
                             " pixels on a side");
        return nullptr;
    }
    // make_picture gives the picture its id; the one returned is a copy whose end also ends the
    // browser's bitmap.
    PictureRef made = make_picture(w, h, {}, nullptr);
    std::shared_ptr<Picture> p(new Picture(*made), [](Picture* q) {
        dv_picture_release(static_cast<double>(q->id));
        delete q;
    });
    p->encoded = std::make_shared<const std::string>(bytes);
    dv_picture_bytes(static_cast<double>(p->id), p->encoded->data(),
                     static_cast<int>(p->encoded->size()));
    return p;
}

bool decode_pixels(const Picture&, std::vector<std::uint8_t>&) {
    return false;
}

}  // namespace engine
