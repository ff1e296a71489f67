/*
 * Converts the picture to 8-bit RGB one row at a time and streams it through libpng into a stdio
 * file.
 */
#include "platform/png_write.h"
#include <png.h>
#include <cstdio>
#include <vector>

int PNGwriteBGRX(const char* hostPath, const uint32_t* pixels, int width, int height, int pitchBytes) {
    FILE* f = std::fopen(hostPath, "wb");
    if (!f) return 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(f);
        return 0;
    }
    // Built before setjmp, so an error jump skips no constructor and the early return still frees
    // it.
    std::vector<png_byte> row((size_t)width * 3);
    // A libpng error in the calls below jumps back here with a nonzero result.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return 0;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; y++) {
        const uint32_t* src = (const uint32_t*)((const uint8_t*)pixels + (size_t)y * pitchBytes);
        for (int x = 0; x < width; x++) {
            // Pixel 0x00123456 becomes the bytes 12 34 56 (hex); the top byte is dropped.
            row[x * 3 + 0] = (png_byte)(src[x] >> 16);
            row[x * 3 + 1] = (png_byte)(src[x] >> 8);
            row[x * 3 + 2] = (png_byte)src[x];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Closing flushes stdio's buffer, so a full disk may show only here.
    int ok = std::fclose(f) == 0;
    return ok;
}
