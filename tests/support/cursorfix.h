// Windows cursor files written in code for the cursor loader's tests and fuzz seeds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// One image of a directory: a DIB (colour bits + AND mask) or PNG data.
struct FixImage {
    Bytes data;
    int width, height;
    int hotX, hotY;  // the directory entry's two words (a cursor's hotspot)
};

// A DIB of width x height at 1, 4, 8, 24 or 32 bits. colour(x, y) gives 0xAARRGGBB
// (top row first; for palette images the palette index); masked(x, y) the AND bit.
FixImage FIXdib(int width, int height, int bits, uint32_t (*colour)(int x, int y), bool (*masked)(int x, int y),
                const std::vector<uint32_t>& palette = {}, bool withMask = true);
// A PNG image from 0xAARRGGBB pixels.
FixImage FIXpng(int width, int height, uint32_t (*colour)(int x, int y));
// An icon directory of type 2 (cursor) or 1 (icon) holding the images.
Bytes FIXdirectory(const std::vector<FixImage>& images, int type = 2);
// A RIFF "ACON" animated cursor: frames as "icon" chunks; rate and seq written when
// not empty; anih with the given steps (0 = frame count), rate and flags.
Bytes FIXani(const std::vector<Bytes>& frames, uint32_t jifRate, const std::vector<uint32_t>& rate,
             const std::vector<uint32_t>& seq, uint32_t steps = 0, uint32_t flags = 3);

void FIXput16(Bytes& b, uint32_t v);
void FIXput32(Bytes& b, uint32_t v);
bool FIXwriteFile(const std::string& path, const Bytes& b);
