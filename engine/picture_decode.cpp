// PNG decoding in one pass for the common kind (engine/png_direct.h) and through libpng's
// simplified reader for the rest, JPEG through libjpeg with a jump-back error
// handler (libjpeg's default handler would end the process).
#include "engine/picture_decode.h"

#include "engine/png_direct.h"

#include <algorithm>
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

// The whole-number factor a picture is shrunk by so that it holds at most kMaxPicturePixels.
int shrink_factor(std::uint64_t width, std::uint64_t height) {
    int f = 1;
    while ((width / f) * (height / f) > static_cast<std::uint64_t>(kMaxPicturePixels))
        ++f;
    return f;
}

// A PNG larger than the pixel cap, read one row at a time through libpng's row reader and
// averaged over f x f blocks as it goes, so only the shrunk picture and one row are ever held.
// Everything libpng can jump back from lives in this record, made before setjmp.
struct PngRows {
    std::string_view bytes;
    std::size_t at = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<std::uint8_t> row;
    std::vector<std::uint32_t> sums;
    std::string failure;
};

void png_rows_read(png_structp png, png_bytep data, png_size_t length) {
    auto* r = static_cast<PngRows*>(png_get_io_ptr(png));
    if (r->bytes.size() - r->at < length)
        png_error(png, "truncated data");
    std::memcpy(data, r->bytes.data() + r->at, length);
    r->at += length;
}

void png_rows_fail(png_structp png, png_const_charp message) {
    auto* r = static_cast<PngRows*>(png_get_error_ptr(png));
    r->failure = message;
    png_longjmp(png, 1);
}

void png_rows_quiet(png_structp, png_const_charp) {}

bool read_png_shrunk(PngRows& r, int f, Decoded& out) {
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, png_rows_fail, png_rows_quiet);
    if (!r.png) {
        r.failure = "out of memory";
        return false;
    }
    r.info = png_create_info_struct(r.png);
    if (!r.info || setjmp(png_jmpbuf(r.png))) {
        png_destroy_read_struct(&r.png, &r.info, nullptr);
        return false;
    }
    png_set_read_fn(r.png, &r, png_rows_read);
    png_read_info(r.png, r.info);
    png_uint_32 w = png_get_image_width(r.png, r.info), h = png_get_image_height(r.png, r.info);
    if (png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE) {
        // Interlaced rows arrive in seven passes over the whole picture; holding it to shrink
        // it is what the cap is there to prevent.
        r.failure = "interlaced PNG too large to decode";
        png_destroy_read_struct(&r.png, &r.info, nullptr);
        return false;
    }
    png_set_expand(r.png);
    png_set_strip_16(r.png);
    png_set_gray_to_rgb(r.png);
    png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(r.png, r.info);
    int ow = static_cast<int>(w) / f, oh = static_cast<int>(h) / f;
    r.row.assign(static_cast<std::size_t>(w) * 4, 0);
    r.sums.assign(static_cast<std::size_t>(ow) * 4, 0);
    out.rgba.assign(static_cast<std::size_t>(ow) * oh * 4, 0);
    std::uint32_t block = static_cast<std::uint32_t>(f) * f;
    for (png_uint_32 y = 0; y < h; ++y) {
        png_read_row(r.png, r.row.data(), nullptr);
        int oy = static_cast<int>(y) / f;
        if (oy >= oh)
            continue;
        for (int ox = 0; ox < ow; ++ox)
            for (int k = 0; k < f; ++k)
                for (int c = 0; c < 4; ++c)
                    r.sums[ox * 4 + c] += r.row[(static_cast<std::size_t>(ox) * f + k) * 4 + c];
        if (static_cast<int>(y) % f == f - 1) {
            std::uint8_t* dst = out.rgba.data() + static_cast<std::size_t>(oy) * ow * 4;
            for (std::size_t i = 0; i < r.sums.size(); ++i)
                dst[i] = static_cast<std::uint8_t>((r.sums[i] + block / 2) / block);
            std::fill(r.sums.begin(), r.sums.end(), 0);
        }
    }
    png_destroy_read_struct(&r.png, &r.info, nullptr);
    out.width = ow;
    out.height = oh;
    return true;
}

bool decode_png(std::string_view bytes, Decoded& out, std::string* error) {
    if (decode_png_direct(bytes, kMaxPictureSide, kMaxPicturePixels, out.width, out.height,
                          out.rgba))
        return true;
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
    if (int f = shrink_factor(image.width, image.height); f > 1) {
        png_image_free(&image);
        auto rows = std::make_unique<PngRows>();
        rows->bytes = bytes;
        if (!read_png_shrunk(*rows, f, out)) {
            set_error(error, "damaged PNG: " + rows->failure);
            return false;
        }
        return true;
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
    // Larger than the pixel cap: libjpeg shrinks by 2, 4 or 8 while it decodes.
    s.info.scale_num = 1;
    s.info.scale_denom = 1;
    while (s.info.scale_denom < 8 &&
           static_cast<std::uint64_t>(s.info.image_width / s.info.scale_denom) *
                   (s.info.image_height / s.info.scale_denom) >
               static_cast<std::uint64_t>(kMaxPicturePixels))
        s.info.scale_denom *= 2;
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
    std::size_t added = 0;
};

SharedPictures& shared_pictures() {
    static SharedPictures s;
    return s;
}

// The live picture decoded from these bytes, if any; called with the lock held.
PictureRef find_shared(SharedPictures& shared, std::size_t hash, std::string_view bytes) {
    auto it = shared.by_hash.find(hash);
    if (it == shared.by_hash.end())
        return nullptr;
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
    return nullptr;
}

}  // namespace

PictureRef decode_picture(std::string_view bytes, std::string* error) {
    std::size_t hash = std::hash<std::string_view>{}(bytes);
    SharedPictures& shared = shared_pictures();
    {
        std::lock_guard<std::mutex> guard(shared.lock);
        if (PictureRef p = find_shared(shared, hash, bytes))
            return p;
    }
    Decoded d;
    if (!decode(bytes, d, error))
        return nullptr;
    auto encoded = std::make_shared<const std::string>(bytes);
    std::lock_guard<std::mutex> guard(shared.lock);
    // The web client decodes on several threads: another one may have decoded the same bytes
    // meanwhile, and its picture is the one. The budget is checked and the pixels counted under
    // the lock too, so decoders side by side cannot pass it together.
    if (PictureRef p = find_shared(shared, hash, bytes))
        return p;
    if (decoded_picture_bytes() + d.rgba.size() > kDecodedPictureBudget)
        std::vector<std::uint8_t>().swap(d.rgba);
    PictureRef p = make_picture(d.width, d.height, std::move(d.rgba), std::move(encoded));
    shared.by_hash[hash].push_back(p);
    // Now and then the entries of pictures that are gone are dropped, so a long run of distinct
    // pictures leaves no trail.
    if (++shared.added % 256 == 0)
        for (auto it = shared.by_hash.begin(); it != shared.by_hash.end();) {
            auto& list = it->second;
            list.erase(
                std::remove_if(list.begin(), list.end(), [](const auto& w) { return w.expired(); }),
                list.end());
            it = list.empty() ? shared.by_hash.erase(it) : std::next(it);
        }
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

}  // namespace engine
