/*
 * Computes four test pictures by plain arithmetic and writes them into a game's Graph folder, and
 * separately copies a flat folder of script files. The generators return pixels top-down, and
 * SCENEwritePictures picks the encoder and bit depth for them. No randomness or outside data goes
 * into the pictures, so repeated runs draw the same pixels.
 */
#include "scenepics.h"
#include "picwriter.h"

#include <png.h>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {
uint32_t rgb(int r, int g, int b, int a = 255) {
    return (uint32_t)a << 24 | (uint32_t)r << 16 | (uint32_t)g << 8 | (uint32_t)b;
}

std::vector<uint32_t> background() {
    std::vector<uint32_t> v(800 * 600);
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++) {
            // Dividing by 799 and 599 makes the last column and row reach exactly 255.
            int r = x * 255 / 799, g = y * 255 / 599, b = 96;
            if ((x / 50 + y / 50) % 2) b = 160;  // a checker under the gradient
            v[(size_t)y * 800 + x] = rgb(r, g, b, 0);
        }
    return v;
}

PNGfixture sprite() {
    PNGfixture p;
    p.w = p.h = 64;
    p.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    p.depth = 8;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            const int dx = x - 32, dy = y - 32, d2 = dx * dx + dy * dy;
            // Squared distances avoid a root: opaque inside radius 24, half transparent up to 30,
            // clear outside.
            const int a = d2 < 24 * 24 ? 255 : d2 < 30 * 30 ? 128 : 0;
            const bool stripe = ((x + y) / 8) % 2 == 0;
            p.samples.insert(p.samples.end(), {(uint16_t)(stripe ? 250 : 40), (uint16_t)(x * 4), (uint16_t)(255 - y * 4),
                                               (uint16_t)a});
        }
    return p;
}

std::vector<uint32_t> keyed() {
    std::vector<uint32_t> v(32 * 32, rgb(255, 0, 255));
    for (int i = 0; i < 32; i++)
        for (int t = -3; t <= 3; t++) {
            // One test covers both bands, as 31 - i - t is in 0..31 exactly when i + t is.
            if (i + t < 0 || i + t >= 32) continue;
            v[(size_t)i * 32 + i + t] = rgb(255, 255, 0);
            // Where the bands cross the later t wins: in row 15, pixel 15 turns from yellow to
            // blue at t = 1.
            v[(size_t)i * 32 + (31 - i - t)] = rgb(0, 160, 255);
        }
    return v;
}

std::vector<uint32_t> sheet() {
    const uint32_t colours[3] = {rgb(220, 40, 40, 0), rgb(40, 200, 60, 0), rgb(50, 80, 230, 0)};
    std::vector<uint32_t> v(96 * 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 96; x++) {
            const int f = x / 32, fx = x % 32;
            // Frame f shows a bar that turns with it: vertical, diagonal, horizontal.
            const bool bar = f == 0 ? (fx >= 13 && fx < 19) : f == 1 ? (fx - y < 4 && y - fx < 4) : (y >= 13 && y < 19);
            v[(size_t)y * 96 + x] = bar ? rgb(255, 255, 255, 0) : colours[f];
        }
    return v;
}
}  // namespace

void SCENEwritePictures(const std::string& gameDir) {
    PICputFile(gameDir, "Graph", "bg.bmp", BMPimage(800, 600, 24, background()));
    PICputFile(gameDir, "Graph", "sprite.png", PNGimage(sprite()));
    PICputFile(gameDir, "Graph", "key.bmp", BMPimage(32, 32, 32, keyed()));
    PICputFile(gameDir, "Graph", "sheet.bmp", BMPimage(96, 32, 24, sheet()));
}

bool SCENEcopyScripts(const std::string& from, const std::string& to) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path src = fs::path(from) / "ScrBin", dst = fs::path(to) / "ScrBin";
    fs::create_directories(dst, ec);
    int copied = 0;
    // If src cannot be opened, ec makes the iterator empty and the result is false. Subfolders are
    // skipped.
    for (const fs::directory_entry& e : fs::directory_iterator(src, ec)) {
        if (!e.is_regular_file()) continue;
        // A failed copy also returns false, with the files copied before it left in place.
        if (!fs::copy_file(e.path(), dst / e.path().filename(), fs::copy_options::overwrite_existing, ec)) return false;
        copied++;
    }
    return copied > 0;
}
