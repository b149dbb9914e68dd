// PNG and JPEG test pictures through libpng's simplified writer and libjpeg's memory destination.
#include "test_pictures.h"

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace backendtest {

// Makes test pictures in memory and drives engine frames while the tests wait for the network.
// Both picture functions fill a plain colour, let the library encode it to a buffer, and give back
// the bytes as a string. The two pumps run frames with a short sleep between them, since replies
// are handed over while frames run.
std::string make_png(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = 255;
    }
    png_image image;
    // libpng's simplified interface wants the struct zeroed and its version set before use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer given, the call just works out the size needed.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr))
        throw std::runtime_error("make_png: cannot size the PNG");
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr))
        throw std::runtime_error("make_png: cannot write the PNG");
    // The second call sets size to the bytes really written.
    out.resize(size);
    return out;
}

std::string make_jpeg(int width, int height) {
    jpeg_compress_struct info;
    // libjpeg's standard handler ends the process on a fatal error, so no result is checked below.
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* mem = nullptr;
    unsigned long mem_size = 0;
    // libjpeg allocates this buffer and leaves it to the caller to free, once the bytes are copied
    // out.
    jpeg_mem_dest(&info, &mem, &mem_size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3, 90);
    // jpeg_write_scanlines moves next_scanline on; the same grey row serves for every line.
    while (info.next_scanline < info.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    std::string out(reinterpret_cast<char*>(mem), mem_size);
    jpeg_destroy_compress(&info);
    free(mem);
    return out;
}

bool pump_until(engine::Engine& eng, const std::function<bool()>& done, double timeout) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    // The condition is tested first, so no frame runs when it already holds.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        eng.run_frame(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void pump_for(engine::Engine& eng, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        eng.run_frame(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace backendtest
