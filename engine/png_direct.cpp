#include "engine/png_direct.h"

#include <libdeflate.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <smmintrin.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace engine {
namespace {

std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// One decompressor a thread: pictures are decoded on several threads at once.
libdeflate_decompressor* decompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> d(
        libdeflate_alloc_decompressor());
    return d.get();
}

// The Paeth predictor, written so that the compiler picks with conditional moves.
int paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    const int ab = pb < pa ? b : a;
    return pc < std::min(pa, pb) ? c : ab;
}

#if defined(__SSE2__)
// The filters whose bytes depend on the pixel to their left, a whole RGBA pixel at a time.
__m128i load_pixel(const unsigned char* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

void store_pixel(unsigned char* p, __m128i v) {
    const std::int32_t x = _mm_cvtsi128_si32(v);
    std::memcpy(p, &x, 4);
}

void sub_rgba(unsigned char* row, std::size_t n) {
    __m128i a = _mm_setzero_si128();
    for (std::size_t i = 0; i < n; i += 4) {
        a = _mm_add_epi8(a, load_pixel(row + i));
        store_pixel(row + i, a);
    }
}

void average_rgba(unsigned char* row, const unsigned char* prev, std::size_t n) {
    const __m128i one = _mm_set1_epi8(1);
    __m128i a = _mm_setzero_si128();
    for (std::size_t i = 0; i < n; i += 4) {
        const __m128i b = load_pixel(prev + i);
        // _mm_avg_epu8 rounds up; the filter rounds down.
        __m128i avg = _mm_avg_epu8(a, b);
        avg = _mm_sub_epi8(avg, _mm_and_si128(_mm_xor_si128(a, b), one));
        a = _mm_add_epi8(avg, load_pixel(row + i));
        store_pixel(row + i, a);
    }
}

// The Paeth filter's dependence on the pixel to its left is the decoder's longest chain. What does
// not wait for the left pixel is worked out beside it (the upper neighbour's distance, the three
// possible results), so the chain is two distances, two comparisons and two blends: SSE4.1's
// abs and blend make that three instructions shorter than SSE2 allows.
__attribute__((target("sse4.1"))) void paeth_rgba(unsigned char* row, const unsigned char* prev,
                                                  std::size_t n) {
    const __m128i low = _mm_set1_epi16(0xFF);
    __m128i a = _mm_setzero_si128(), c = a;  // Left and upper left, in 16-bit lanes.
    for (std::size_t i = 0; i < n; i += 4) {
        const __m128i b = _mm_cvtepu8_epi16(load_pixel(prev + i));
        const __m128i x = _mm_cvtepu8_epi16(load_pixel(row + i));
        const __m128i bc = _mm_sub_epi16(b, c);
        const __m128i pa = _mm_abs_epi16(bc);
        const __m128i rb = _mm_and_si128(_mm_add_epi16(x, b), low);
        const __m128i rc = _mm_and_si128(_mm_add_epi16(x, c), low);
        const __m128i ra = _mm_and_si128(_mm_add_epi16(x, a), low);
        const __m128i ac = _mm_sub_epi16(a, c);
        const __m128i pb = _mm_abs_epi16(ac), pc = _mm_abs_epi16(_mm_add_epi16(bc, ac));
        // The left one unless another is nearer, then the upper one unless the corner is nearer.
        const __m128i upper_or_corner = _mm_blendv_epi8(rb, rc, _mm_cmpgt_epi16(pb, pc));
        a = _mm_blendv_epi8(ra, upper_or_corner, _mm_cmpgt_epi16(pa, _mm_min_epi16(pb, pc)));
        store_pixel(row + i, _mm_packus_epi16(a, a));
        c = b;
    }
}

bool has_sse41() {
    static const bool yes = __builtin_cpu_supports("sse4.1");
    return yes;
}
#endif

// Undoes one row's filter in place; prev is the row above, already unfiltered (zeros for the
// first row).
template <int Bpp>
bool unfilter(unsigned filter, unsigned char* row, const unsigned char* prev, std::size_t n) {
#if defined(__SSE2__)
    if constexpr (Bpp == 4) {
        switch (filter) {
            case 1:
                return sub_rgba(row, n), true;
            case 3:
                return average_rgba(row, prev, n), true;
            case 4:
                if (!has_sse41())
                    break;
                return paeth_rgba(row, prev, n), true;
            default:
                break;
        }
    }
#endif
    switch (filter) {
        case 0:
            return true;
        case 1:
            for (std::size_t i = Bpp; i < n; ++i)
                row[i] = static_cast<unsigned char>(row[i] + row[i - Bpp]);
            return true;
        case 2:
            for (std::size_t i = 0; i < n; ++i)
                row[i] = static_cast<unsigned char>(row[i] + prev[i]);
            return true;
        case 3:
            for (std::size_t i = 0; i < Bpp; ++i)
                row[i] = static_cast<unsigned char>(row[i] + (prev[i] >> 1));
            for (std::size_t i = Bpp; i < n; ++i)
                row[i] = static_cast<unsigned char>(row[i] + ((row[i - Bpp] + prev[i]) >> 1));
            return true;
        case 4:
            for (std::size_t i = 0; i < Bpp; ++i)
                row[i] = static_cast<unsigned char>(row[i] + prev[i]);
            for (std::size_t i = Bpp; i < n; ++i)
                row[i] = static_cast<unsigned char>(row[i] +
                                                    paeth(row[i - Bpp], prev[i], prev[i - Bpp]));
            return true;
        default:
            return false;
    }
}

// RGBA: the inflated rows sit in the pixel buffer itself, each one filter byte past where its
// pixels belong; a row is unfiltered where it lies and moved down to its place, which only ever
// overwrites rows already done.
bool unfilter_in_place(std::vector<std::uint8_t>& buffer, int width, int height) {
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const std::vector<unsigned char> zeros(stride, 0);
    const unsigned char* prev = zeros.data();
    unsigned char* base = buffer.data();
    for (int y = 0; y < height; ++y) {
        unsigned char* line = base + static_cast<std::size_t>(y) * (stride + 1);
        if (!unfilter<4>(line[0], line + 1, prev, stride))
            return false;
        unsigned char* place = base + static_cast<std::size_t>(y) * stride;
        std::memmove(place, line + 1, stride);
        prev = place;
    }
    buffer.resize(stride * height);
    return true;
}

// RGB: unfiltered in the inflated rows, widened into the RGBA pixels.
template <int Bpp>
bool unfilter_all(unsigned char* data, int width, int height, std::vector<std::uint8_t>& rgba) {
    const std::size_t stride = static_cast<std::size_t>(width) * Bpp;
    const std::vector<unsigned char> zeros(stride, 0);
    rgba.resize(static_cast<std::size_t>(width) * height * 4);
    const unsigned char* prev = zeros.data();
    for (int y = 0; y < height; ++y) {
        unsigned char* line = data + static_cast<std::size_t>(y) * (stride + 1);
        unsigned char* row = line + 1;
        if (!unfilter<Bpp>(line[0], row, prev, stride))
            return false;
        std::uint8_t* out = rgba.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            out[x * 4] = row[x * Bpp];
            out[x * 4 + 1] = row[x * Bpp + 1];
            out[x * 4 + 2] = row[x * Bpp + 2];
            out[x * 4 + 3] = 0xFF;
        }
        prev = row;
    }
    return true;
}

// Chunks after which libpng would not give the file's samples as they stand.
bool changes_colours(std::string_view type) {
    return type == "gAMA" || type == "cHRM" || type == "sRGB" || type == "iCCP" || type == "sBIT" ||
           type == "tRNS" || type == "PLTE";
}

}  // namespace

bool decode_png_direct(std::string_view bytes, int max_side, std::uint64_t max_pixels, int& width,
                       int& height, std::vector<std::uint8_t>& rgba) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t at = 8;  // Past the signature, which the caller has checked.
    std::uint32_t w = 0, h = 0;
    int bpp = 0;
    bool header = false, ended = false;
    std::string joined;  // The image data when it comes in more than one chunk.
    std::string_view data;
    int parts = 0;
    while (!ended) {
        if (size - at < 12)
            return false;
        const std::uint32_t length = be32(p + at);
        if (length > size - at - 12)
            return false;
        const std::string_view type(bytes.data() + at + 4, 4);
        const unsigned char* body = p + at + 8;
        if (libdeflate_crc32(0, p + at + 4, length + 4) != be32(body + length))
            return false;
        if (!header) {
            // IHDR: size, bit depth 8, colour type 2 or 6, the only compression and filter
            // methods, no interlace.
            if (type != "IHDR" || length != 13 || body[8] != 8 || (body[9] != 2 && body[9] != 6) ||
                body[10] != 0 || body[11] != 0 || body[12] != 0)
                return false;
            w = be32(body);
            h = be32(body + 4);
            if (w == 0 || h == 0 || w > static_cast<std::uint32_t>(max_side) ||
                h > static_cast<std::uint32_t>(max_side) || std::uint64_t{w} * h > max_pixels)
                return false;
            bpp = body[9] == 6 ? 4 : 3;
            header = true;
        } else if (type == "IDAT") {
            const std::string_view part(bytes.data() + at + 8, length);
            if (parts++ == 0) {
                data = part;
            } else {
                if (parts == 2)
                    joined.assign(data);
                joined.append(part);
                data = joined;
            }
        } else if (type == "IEND") {
            ended = true;
        } else if (changes_colours(type) || (type[0] & 0x20) == 0) {
            return false;  // A chunk that matters to the picture, or an unknown critical one.
        }
        at += std::size_t{length} + 12;
    }
    if (parts == 0)
        return false;
    const std::size_t raw_size = std::size_t{h} * (std::size_t{w} * bpp + 1);
    libdeflate_decompressor* inflater = decompressor();
    if (!inflater)
        return false;
    const int iw = static_cast<int>(w), ih = static_cast<int>(h);
    if (bpp == 4) {
        rgba.resize(raw_size);
        if (libdeflate_zlib_decompress(inflater, data.data(), data.size(), rgba.data(), raw_size,
                                       nullptr) != LIBDEFLATE_SUCCESS ||
            !unfilter_in_place(rgba, iw, ih))
            return false;
    } else {
        std::unique_ptr<unsigned char[]> raw(new unsigned char[raw_size]);
        if (libdeflate_zlib_decompress(inflater, data.data(), data.size(), raw.get(), raw_size,
                                       nullptr) != LIBDEFLATE_SUCCESS ||
            !unfilter_all<3>(raw.get(), iw, ih, rgba))
            return false;
    }
    width = iw;
    height = ih;
    return true;
}

}  // namespace engine
