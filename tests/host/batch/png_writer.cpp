/*
 * Writes a width by height 8-bit RGB PNG through libpng, one row at a time from a single reused
 * buffer, with each edge pixel at half the fill colour's channels. Errors inside libpng jump back
 * to the setjmp point, which frees the library's structures, closes the file and throws.
 */
#include "png_writer.h"

#include <png.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace quarnel::host::batch::test_pictures {

void writeTestPng(const std::string &path, int width, int height, unsigned char red, unsigned char green,
                  unsigned char blue) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) throw std::runtime_error("cannot write " + path);
    // One row buffer, three bytes per pixel, refilled for each row.
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng longjmps here on any later error, so the cleanup must come before the throw.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        throw std::runtime_error("libpng failed on " + path);
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            png_byte *pixel = &row[static_cast<std::size_t>(x) * 3];
            // Integer halving: the report tests' fill of 78, 121, 167 gets a 39, 60, 83 border.
            pixel[0] = border ? red / 2 : red;
            pixel[1] = border ? green / 2 : green;
            pixel[2] = border ? blue / 2 : blue;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

}  // namespace quarnel::host::batch::test_pictures
