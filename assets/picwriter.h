// Picture fixtures written in code: BMP files of 8, 16, 24 and 32 bits and PNG files
// through libpng, as byte images, and a helper that puts a file into a game folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// values: one per pixel, rows top-down. 8 bits: palette index; 16 bits: the X1R5G5B5
// word; 24 and 32 bits: 0xAARRGGBB (24 bits drop AA). palette: 0xAARRGGBB entries
// (AA is the reserved byte). infoSize: 40, or longer headers (108, 124).
std::vector<uint8_t> BMPimage(int w, int h, int bits, const std::vector<uint32_t>& values,
                              const std::vector<uint32_t>& palette = {}, int infoSize = 40);

// samples: channels per pixel in file order (grey; grey, alpha; R, G, B; R, G, B, A;
// or the palette index), rows top-down, each sample in 0 .. 2^depth - 1.
struct PNGfixture {
    int w = 1, h = 1;
    int colourType = 0;  // PNG_COLOR_TYPE_*
    int depth = 8;
    std::vector<uint16_t> samples;
    std::vector<uint8_t> paletteRGB;  // r, g, b per entry
    std::vector<uint8_t> trnsAlpha;   // palette alphas
    bool interlaced = false;
};
std::vector<uint8_t> PNGimage(const PNGfixture& fixture);

// Writes bytes to <gameDir>/<folder>/<name>, making the folder.
void PICputFile(const std::string& gameDir, const std::string& folder, const std::string& name,
                const std::vector<uint8_t>& bytes);
