/*
 * Builds BMP and PNG images in memory and stores byte images on disk. BMPimage computes the sizes
 * first, allocates the whole file zeroed and then writes header fields, palette and pixels at
 * their offsets. PNGimage lets libpng do the format and collects its output through a write
 * callback into the returned vector. PICputFile is independent of both and takes finished bytes.
 */
#include "picwriter.h"
#include <png.h>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {
// Low byte first, over bytes already there: v must reach past at + 1.
void put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = (uint8_t)x;
    v[at + 1] = (uint8_t)(x >> 8);
}
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; i++) v[at + i] = (uint8_t)(x >> (8 * i));
}
}  // namespace

std::vector<uint8_t> BMPimage(int w, int h, int bits, const std::vector<uint32_t>& values,
                              const std::vector<uint32_t>& palette, int infoSize) {
    const size_t bpp = (size_t)bits / 8;
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take (15 + 3) & ~3 = 16.
    const size_t row = bits == 32 ? 4 * (size_t)w : ((size_t)w * bpp + 3) & ~(size_t)3;
    const size_t pal = bits == 8 ? 4 * palette.size() : 0;
    const size_t offset = 14 + (size_t)infoSize + pal;
    // Zero filling supplies the row padding and the header fields not set below, such as
    // compression 0 for plain pixels.
    std::vector<uint8_t> v(offset + row * (size_t)h, 0);
    v[0] = 'B';
    v[1] = 'M';
    put32(v, 2, (uint32_t)v.size());
    put32(v, 10, (uint32_t)offset);
    put32(v, 14, (uint32_t)infoSize);
    put32(v, 18, (uint32_t)w);
    put32(v, 22, (uint32_t)h);
    put16(v, 26, 1);
    put16(v, 28, (uint32_t)bits);
    for (size_t i = 0; i < palette.size() && bits == 8; i++) put32(v, 14 + infoSize + 4 * i, palette[i]);
    for (int y = 0; y < h; y++) {
        const size_t at = offset + row * (size_t)(h - 1 - y);  // bottom-up
        for (int x = 0; x < w; x++) {
            const uint32_t p = values[(size_t)y * w + x];
            // Low bytes first turns 0xAARRGGBB into B, G, R, A; at 24 bits the loop stops before
            // A.
            for (size_t b = 0; b < bpp; b++) v[at + x * bpp + b] = (uint8_t)(p >> (8 * b));
        }
    }
    return v;
}

namespace {
void pngWrite(png_structp png, png_bytep data, size_t n) {
    auto* out = (std::vector<uint8_t>*)png_get_io_ptr(png);
    out->insert(out->end(), data, data + n);
}
// Nothing to flush, but a null callback would make libpng flush the io pointer as a FILE.
void pngFlush(png_structp) {}
int channelsOf(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;
    }
}
}  // namespace

std::vector<uint8_t> PNGimage(const PNGfixture& s) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, s.w, s.h, s.depth, s.colourType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> pal;
    for (size_t i = 0; i + 2 < s.paletteRGB.size(); i += 3)
        pal.push_back(png_color{s.paletteRGB[i], s.paletteRGB[i + 1], s.paletteRGB[i + 2]});
    if (!pal.empty()) png_set_PLTE(png, info, pal.data(), (int)pal.size());
    if (!s.trnsAlpha.empty()) png_set_tRNS(png, info, s.trnsAlpha.data(), (int)s.trnsAlpha.size(), nullptr);
    png_write_info(png, info);
    // The rows below hold one byte per sample at these depths; packing makes libpng squeeze them
    // into 1, 2 or 4 bits.
    if (s.depth < 8) png_set_packing(png);
    const int ch = channelsOf(s.colourType);
    const size_t bytesPerSample = s.depth == 16 ? 2 : 1;
    std::vector<std::vector<uint8_t>> rows((size_t)s.h, std::vector<uint8_t>((size_t)s.w * ch * bytesPerSample));
    for (int y = 0; y < s.h; y++)
        for (size_t i = 0; i < (size_t)s.w * ch; i++) {
            const uint16_t v = s.samples[(size_t)y * s.w * ch + i];
            if (bytesPerSample == 2) {
                rows[y][2 * i] = (uint8_t)(v >> 8);  // big-endian samples
                rows[y][2 * i + 1] = (uint8_t)v;
            } else {
                rows[y][i] = (uint8_t)v;
            }
        }
    std::vector<png_bytep> ptrs;
    for (auto& r : rows) ptrs.push_back(r.data());
    // Makes the seven Adam7 passes itself when interlaced, which needs the whole picture in
    // memory.
    png_write_image(png, ptrs.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Replaces an existing file. A folder that cannot be made throws, a file that cannot be opened is
// skipped silently, and empty bytes leave an empty file.
void PICputFile(const std::string& gameDir, const std::string& folder, const std::string& name,
                const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(gameDir + "/" + folder);
    FILE* f = std::fopen((gameDir + "/" + folder + "/" + name).c_str(), "wb");
    if (!f) return;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}
