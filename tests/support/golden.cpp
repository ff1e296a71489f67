/*
 * Compares rendered pixels with a stored PNG and reports the result as text, empty on a match. The
 * size is checked before decoding, and the first differing pixel is located in row order. With the
 * update variable set to 1 the picture is written and nothing is compared.
 */
#include "golden.h"
#include "graphics/picdecode.h"
#include "graphics/surface.h"
#include "platform/png_write.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

std::string GOLDENcompareFile(const std::string& path, const uint32_t* px, int w, int h, int pitchPx) {
    const char* update = std::getenv("KESTREL_UPDATE_GOLDEN");
    if (update && std::string(update) == "1")
        return PNGwriteBGRX(path.c_str(), px, w, h, pitchPx * 4) ? "" : "cannot write " + path;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int bits = 0, gw = 0, gh = 0;
    if (!PNGgetInfo(file.data(), file.size(), &bits, &gw, &gh)) return "no golden picture " + path;
    if (gw != w || gh != h) return "golden size differs";
    std::vector<uint32_t> want((size_t)w * h);
    if (!PNGdecode((uint8_t*)want.data(), 4, w * 4, file.data(), file.size())) return "golden does not decode";
    // Goes up only on a mismatch, and its old value of 0 marks the first one, whose position is
    // kept.
    size_t differing = 0;
    int fx = 0, fy = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if ((px[(size_t)y * pitchPx + x] & 0xFFFFFF) != (want[(size_t)y * w + x] & 0xFFFFFF) && differing++ == 0) {
                fx = x;
                fy = y;
            }
    if (!differing) return "";
    return std::to_string(differing) + " pixels differ, the first at (" + std::to_string(fx) + ", " +
           std::to_string(fy) + ")";
}

std::string GOLDENcompareSurfaceFile(const std::string& path, int32_t surface) {
    const DXGLSurface* s = DXGLsurf(surface);
    if (!s || !s->pixels) return "no surface";
    // The surface pitch is in bytes and the comparison wants pixels, so 3200 becomes 800.
    return GOLDENcompareFile(path, (const uint32_t*)s->pixels, s->width, s->height, s->pitch / 4);
}
