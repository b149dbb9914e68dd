// Downloaded PNGs of every kind decode to exactly the pixels libpng's own reader gives, whichever
// path decodes them, and damaged ones are refused with a reason.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/picture_decode.h"

namespace {

// Writes PNGs into memory with libpng, decodes them with engine::decode_picture and compares the
// RGBA bytes with what libpng's simplified reader makes of the same file. A PngKind picks the
// encoding, make_png turns it and a size into file bytes, and reference gives the expected pixels.
// The shipped assets go through the same comparison. For the refusals, a good file is altered at
// computed offsets, or one is assembled by hand from chunks, and the reason string is checked too.
struct PngKind {
    const char* name;
    int colour;  // PNG_COLOR_TYPE_*
    int depth;
    int filter;  // PNG_FILTER_* for every row
    bool interlaced = false;
    bool gamma = false;
    std::size_t idatBytes = 8192;  // Smaller splits the image data over many chunks.
};

// Samples with smooth runs and noise, so that each filter has work on every channel.
std::uint8_t sample(int x, int y, int c) {
    // Unsigned, so that the large products below wrap round instead of overflowing a signed int.
    const unsigned ux = static_cast<unsigned>(x), uy = static_cast<unsigned>(y),
                   uc = static_cast<unsigned>(c);
    const unsigned h = ux * 73856093u ^ uy * 19349663u ^ uc * 83492791u;
    // A ramp, with the hash mixed in where (h >> 7) is a multiple of 5. At x = 1, y = 0, c = 0 the
    // ramp is 7 and the hash's low byte 93, giving 7 ^ 93 = 90.
    return static_cast<std::uint8_t>((ux * 7 + uy * 3 + uc * 50) % 256 ^
                                     ((h >> 7) % 5 == 0 ? h : 0));
}

// Collects libpng's output in a string. The callbacks are static because libpng takes plain
// functions; the Writer comes back through the io pointer, so it must outlive the writing. Flush
// has nothing to do, as every write is already in the string.
struct Writer {
    std::string out;
    static void write(png_structp png, png_bytep data, png_size_t n) {
        static_cast<Writer*>(png_get_io_ptr(png))->out.append(reinterpret_cast<char*>(data), n);
    }
    static void flush(png_structp) {}
};

// Returns the whole file, or an empty string when libpng reports an error.
std::string make_png(const PngKind& k, int w, int h) {
    Writer writer;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler given, libpng reports an error by jumping back here with a non-zero
    // value.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &writer, Writer::write, Writer::flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), k.depth,
                 k.colour, k.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (k.colour == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> palette(16);
        std::vector<png_byte> alpha(16);
        for (int i = 0; i < 16; ++i) {
            palette[i] = {static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 9),
                          static_cast<png_byte>(i * 5)};
            // Alpha runs evenly from 0 for entry 0 to 255 for entry 15, so the palette holds
            // clear, partial and opaque colours.
            alpha[i] = static_cast<png_byte>(i * 17);
        }
        png_set_PLTE(png, info, palette.data(), 16);
        png_set_tRNS(png, info, alpha.data(), 16, nullptr);
    }
    if (k.gamma)
        png_set_gAMA(png, info, 1.0 / 1.8);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, k.filter);
    // The buffer size caps the data in one IDAT chunk, which is how idatBytes splits the image.
    png_set_compression_buffer_size(png, k.idatBytes);
    png_write_info(png, info);
    const int channels = png_get_channels(png, info);
    // Bytes per sample: 2 at depth 16, else 1. A 61-pixel row of 16-bit RGBA is 61 x 4 x 2 = 488
    // bytes.
    const int bytes = k.depth / 8 > 0 ? k.depth / 8 : 1;
    std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(h));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < h; ++y) {
        auto& row = rows[static_cast<std::size_t>(y)];
        row.resize(static_cast<std::size_t>(w) * channels * bytes);
        // Palette samples are taken modulo 16 so that each index has an entry in the 16-colour
        // palette.
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels * bytes; ++c)
                row[static_cast<std::size_t>(x * channels * bytes + c)] =
                    k.colour == PNG_COLOR_TYPE_PALETTE ? sample(x, y, 0) % 16 : sample(x, y, c);
        pointers.push_back(row.data());
    }
    // Takes the whole image at once because an interlaced file needs several passes over the rows;
    // the pointers lead into rows, which must stay alive until then.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return writer.out;
}

// Big-endian, as PNG stores its integers: be32(4) is the bytes 0, 0, 0, 4.
std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// Lays out length, type, data and CRC. The length counts the data alone, while the CRC covers type
// and data, so an empty IEND still has a CRC over its four letters.
std::string chunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return be32(static_cast<std::uint32_t>(data.size())) + body +
           be32(static_cast<std::uint32_t>(crc));
}

// A 4 x 4 RGBA PNG, sound in every chunk, whose rows carry the given filter byte.
std::string with_filter_byte(unsigned char filter) {
    std::string raw;
    // Each row is one filter byte and 16 sample bytes, so raw comes to 4 x 17 = 68 bytes.
    for (int y = 0; y < 4; ++y)
        raw += static_cast<char>(filter) + std::string(16, '\x40');
    std::string packed(compressBound(static_cast<uLong>(raw.size())), '\0');
    uLongf n = static_cast<uLongf>(packed.size());
    compress(reinterpret_cast<Bytef*>(packed.data()), &n,
             reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
    // The buffer had the worst-case size; compress set n to the bytes really used.
    packed.resize(n);
    // The header string needs its explicit length, since it holds zero bytes that would otherwise
    // end it early.
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           chunk("IHDR", be32(4) + be32(4) + std::string("\x08\x06\x00\x00\x00", 5)) +
           chunk("IDAT", packed) + chunk("IEND", "");
}

// libpng's simplified reader: the pixels as the client always read them.
std::vector<std::uint8_t> reference(const std::string& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    // Set after the header is read and before PNG_IMAGE_SIZE, which works from the format. It
    // makes libpng convert every kind to 8-bit RGBA.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
        return {};
    return rgba;
}

TEST(PngDecode, EveryKindGivesLibpngsPixels) {
    const PngKind kinds[] = {
        {"rgba none", PNG_COLOR_TYPE_RGBA, 8, PNG_FILTER_NONE},
        {"rgba sub", PNG_COLOR_TYPE_RGBA, 8, PNG_FILTER_SUB},
        {"rgba up", PNG_COLOR_TYPE_RGBA, 8, PNG_FILTER_UP},
        {"rgba average", PNG_COLOR_TYPE_RGBA, 8, PNG_FILTER_AVG},
        {"rgba paeth", PNG_COLOR_TYPE_RGBA, 8, PNG_FILTER_PAETH},
        {"rgba adaptive, many chunks", PNG_COLOR_TYPE_RGBA, 8, PNG_ALL_FILTERS, false, false, 64},
        {"rgb sub", PNG_COLOR_TYPE_RGB, 8, PNG_FILTER_SUB},
        {"rgb average", PNG_COLOR_TYPE_RGB, 8, PNG_FILTER_AVG},
        {"rgb paeth", PNG_COLOR_TYPE_RGB, 8, PNG_FILTER_PAETH},
        {"rgba 16-bit", PNG_COLOR_TYPE_RGBA, 16, PNG_ALL_FILTERS},
        {"grey", PNG_COLOR_TYPE_GRAY, 8, PNG_ALL_FILTERS},
        {"palette with alpha", PNG_COLOR_TYPE_PALETTE, 8, PNG_FILTER_NONE},
        {"interlaced", PNG_COLOR_TYPE_RGBA, 8, PNG_ALL_FILTERS, true},
        {"with gamma", PNG_COLOR_TYPE_RGB, 8, PNG_ALL_FILTERS, false, true},
    };
    // At 1 x 1 no pixel has a neighbour to predict from, and 61 x 17 leaves partial 8 x 8 blocks
    // at the edges for interlacing.
    const int sizes[][2] = {{1, 1}, {2, 3}, {61, 17}};
    for (const PngKind& k : kinds)
        for (const auto& [w, h] : sizes) {
            SCOPED_TRACE(std::string(k.name) + " " + std::to_string(w) + "x" + std::to_string(h));
            const std::string bytes = make_png(k, w, h);
            ASSERT_FALSE(bytes.empty());
            const std::vector<std::uint8_t> want = reference(bytes);
            // Checks the reference itself first, as it is empty when libpng fails.
            ASSERT_EQ(want.size(), static_cast<std::size_t>(w) * h * 4);
            std::string why;
            engine::PictureRef p = engine::decode_picture(bytes, &why);
            ASSERT_TRUE(p) << why;
            EXPECT_EQ(p->width, w);
            EXPECT_EQ(p->height, h);
            // Compared as a bool so that a mismatch does not print thousands of bytes.
            EXPECT_TRUE(p->rgba == want);
        }
}

// The pictures the game ships: photographs and artwork, where the adaptive filters pick every kind
// and Paeth's ties come up far more often than in made samples.
TEST(PngDecode, TheShippedPicturesGiveLibpngsPixels) {
    int checked = 0;
    for (const char* folder : {"cards", "logos"})
        for (const auto& entry : std::filesystem::directory_iterator(
                 std::filesystem::path(DUELVANE_ASSETS_DIR) / folder)) {
            if (entry.path().extension() != ".png")
                continue;
            SCOPED_TRACE(entry.path().string());
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            engine::PictureRef p = engine::decode_picture(bytes);
            ASSERT_TRUE(p);
            EXPECT_TRUE(p->rgba == reference(bytes));
            ++checked;
        }
    // Without this the test would pass on empty folders, having compared nothing.
    EXPECT_GT(checked, 30);
}

TEST(PngDecode, DamagedImageDataIsRefusedWithAReason) {
    const PngKind rgba{"rgba", PNG_COLOR_TYPE_RGBA, 8, PNG_FILTER_PAETH};
    const std::string good = make_png(rgba, 40, 30);
    // The first image data chunk: its length, type, data and CRC.
    const std::size_t idat = good.find("IDAT") - 4;
    // Big-endian again; the unsigned casts keep bytes of 0x80 and up from turning negative. Since
    // idat is the offset of the length field, the data starts at idat + 8 and the CRC at idat + 8
    // + length.
    const std::size_t length = (static_cast<unsigned char>(good[idat]) << 24 |
                                static_cast<unsigned char>(good[idat + 1]) << 16 |
                                static_cast<unsigned char>(good[idat + 2]) << 8 |
                                static_cast<unsigned char>(good[idat + 3]));
    std::string badCrc = good;
    badCrc[idat + 8 + length] ^= 0x5A;
    std::string badData = good;
    badData[idat + 8 + length / 2] ^= 0x5A;
    // Ends halfway through the chunk's data, so its CRC and the IEND chunk are gone.
    const std::string cut = good.substr(0, idat + 8 + length / 2);
    // The hand-made file is sound with a filter the format knows.
    engine::PictureRef sound = engine::decode_picture(with_filter_byte(0));
    // Shows that the filter byte alone causes the refusal of the "filter" case below: 5 is one
    // past the last filter PNG defines.
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->rgba, std::vector<std::uint8_t>(4 * 4 * 4, 0x40));
    for (const auto& [name, bytes] : {std::pair<const char*, std::string>{"crc", badCrc},
                                      {"data", badData},
                                      {"cut", cut},
                                      {"filter", with_filter_byte(5)}}) {
        SCOPED_TRACE(name);
        std::string why;
        EXPECT_FALSE(engine::decode_picture(bytes, &why));
        EXPECT_NE(why.find("damaged PNG"), std::string::npos) << why;
    }
}

}  // namespace
