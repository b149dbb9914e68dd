// PNG decoding through libpng's simplified reader, JPEG through libjpeg with a jump-back error
// handler (libjpeg's default handler would end the process).
#include "engine/picture_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace engine {
namespace {

bool starts_with_bytes(std::string_view bytes, std::string_view signature) {
    return bytes.size() >= signature.size() && bytes.substr(0, signature.size()) == signature;
}

void set_error(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

// What one decode gives: the picture's size and its pixels.
struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

bool decode_png(std::string_view bytes, Decoded& out, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        set_error(error, std::string("damaged PNG: ") + image.message);
        png_image_free(&image);
        return false;
    }
    if (image.width == 0 || image.height == 0 || image.width > kMaxPictureSide ||
        image.height > kMaxPictureSide) {
        set_error(error, "PNG of unsupported size " + std::to_string(image.width) + "x" +
                             std::to_string(image.height));
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        set_error(error, std::string("damaged PNG: ") + image.message);
        png_image_free(&image);
        return false;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba = std::move(rgba);
    return true;
}

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpeg_fail(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

void jpeg_quiet(j_common_ptr) {}

// Everything that must survive a jump back from libjpeg lives in this record, allocated before
// setjmp; no object with a destructor is created between setjmp and the last libjpeg call.
struct JpegState {
    jpeg_decompress_struct info;
    JpegError err;
    std::vector<std::uint8_t> rgba;
    int width = 0;
    int height = 0;
    std::string failure;
};

bool run_jpeg(std::string_view bytes, JpegState& s) {
    s.info.err = jpeg_std_error(&s.err.mgr);
    s.err.mgr.error_exit = jpeg_fail;
    s.err.mgr.output_message = jpeg_quiet;
    if (setjmp(s.err.jump)) {
        s.failure = s.err.message;
        jpeg_destroy_decompress(&s.info);
        return false;
    }
    jpeg_create_decompress(&s.info);
    jpeg_mem_src(&s.info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&s.info, TRUE);
    if (s.info.image_width == 0 || s.info.image_height == 0 ||
        s.info.image_width > kMaxPictureSide || s.info.image_height > kMaxPictureSide) {
        jpeg_destroy_decompress(&s.info);
        s.failure = "JPEG of unsupported size";
        return false;
    }
    s.info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&s.info);
    s.width = static_cast<int>(s.info.output_width);
    s.height = static_cast<int>(s.info.output_height);
    s.rgba.resize(static_cast<std::size_t>(s.width) * s.height * 4);
    while (s.info.output_scanline < s.info.output_height) {
        JSAMPROW row =
            s.rgba.data() + static_cast<std::size_t>(s.info.output_scanline) * s.width * 4;
        jpeg_read_scanlines(&s.info, &row, 1);
    }
    jpeg_finish_decompress(&s.info);
    jpeg_destroy_decompress(&s.info);
    return true;
}

bool decode_jpeg(std::string_view bytes, Decoded& out, std::string* error) {
    auto s = std::make_unique<JpegState>();
    std::memset(&s->info, 0, sizeof s->info);
    if (!run_jpeg(bytes, *s)) {
        set_error(error, "damaged JPEG: " + s->failure);
        return false;
    }
    out.width = s->width;
    out.height = s->height;
    out.rgba = std::move(s->rgba);
    return true;
}

bool decode(std::string_view bytes, Decoded& out, std::string* error) {
    if (starts_with_bytes(bytes, "\x89PNG\r\n\x1a\n"))
        return decode_png(bytes, out, error);
    if (starts_with_bytes(bytes, "\xFF\xD8\xFF"))
        return decode_jpeg(bytes, out, error);
    set_error(error, bytes.empty() ? "no data" : "data is not a PNG or JPEG picture");
    return false;
}

// Pictures decoded from the same bytes share one picture (and so one texture): a catalogue
// names the same logo for many cards. Entries are weak, so the cache holds no pixels itself.
struct SharedPictures {
    std::mutex lock;
    std::unordered_map<std::size_t, std::vector<std::weak_ptr<const Picture>>> by_hash;
};

SharedPictures& shared_pictures() {
    static SharedPictures s;
    return s;
}

}  // namespace

PictureRef decode_picture(std::string_view bytes, std::string* error) {
    std::size_t hash = std::hash<std::string_view>{}(bytes);
    SharedPictures& shared = shared_pictures();
    {
        std::lock_guard<std::mutex> guard(shared.lock);
        auto it = shared.by_hash.find(hash);
        if (it != shared.by_hash.end()) {
            auto& list = it->second;
            for (auto w = list.begin(); w != list.end();) {
                PictureRef p = w->lock();
                if (!p) {
                    w = list.erase(w);
                    continue;
                }
                if (p->encoded && *p->encoded == bytes)
                    return p;
                ++w;
            }
            if (list.empty())
                shared.by_hash.erase(it);
        }
    }
    Decoded d;
    if (!decode(bytes, d, error))
        return nullptr;
    PictureRef p = make_picture(d.width, d.height, std::move(d.rgba),
                                std::make_shared<const std::string>(bytes));
    std::lock_guard<std::mutex> guard(shared.lock);
    shared.by_hash[hash].push_back(p);
    return p;
}

bool decode_pixels(const Picture& p, std::vector<std::uint8_t>& rgba) {
    if (!p.encoded)
        return false;
    Decoded d;
    if (!decode(*p.encoded, d, nullptr) || d.width != p.width || d.height != p.height)
        return false;
    rgba = std::move(d.rgba);
    return true;
}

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
