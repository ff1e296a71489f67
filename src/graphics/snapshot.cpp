/*
 * Shrinks a surface to a small 24-bit picture by averaging samples, and copies such a picture back
 * into a surface. SNAPdownscale spreads its sample points over 800 x 600 with two Stepper objects,
 * one per axis, and sums them per output pixel. SNAPblit reads the same packed row layout that
 * SNAPdownscale writes.
 */
#include "graphics/snapshot.h"
#include <cstring>
#include "graphics/surface.h"

uint8_t PageThumbnail[kThumbBytes];
uint8_t ViewThumbnail[kThumbBytes];
int32_t SnapshotSourceSurface;

void SNAPreset() {
    std::memset(PageThumbnail, 0, sizeof PageThumbnail);
    std::memset(ViewThumbnail, 0, sizeof ViewThumbnail);
    SnapshotSourceSurface = 0;
}

namespace {
// Steps of `total` div n, one more whenever the error term reaches n.
struct Stepper {
    int64_t n, base, rest, err;
    // Starting the error at half of n centres the rounding, and n steps add up to exactly total.
    // For 800 over 224 the base is 3 and the rest 128, so the positions run 0, 4, 7, 11.
    Stepper(int64_t total, int64_t count) : n(count), base(total / count), rest(total % count), err(count / 2) {}
    int64_t next() {
        int64_t s = base;
        err += rest;
        if (err >= n) {
            err -= n;
            s++;
        }
        return s;
    }
};
}  // namespace

int SNAPdownscale(uint8_t* dst, int32_t surface, int32_t w, int32_t h, int32_t sx, int32_t sy) {
    if (!dst || w < 1 || w > 799 || h <= 0 || sx <= 0 || sy <= 0) return 0;
    const DXGLSurface* s = DXGLsurf(surface);
    if (!s || !DXGLlockSurf(surface, 1) || s->width < 800 || s->height < 600) return 0;
    const int64_t N = (int64_t)w * sx, M = (int64_t)h * sy;
    Stepper xs(800, N), ys(600, M);
    // Static storage keeps these 19200 bytes off the stack, but calls must not overlap. The limit
    // on w keeps the index inside.
    static uint64_t sums[800 * 3];
    int64_t y = 0;
    uint8_t* out = dst;
    for (int32_t oy = 0; oy < h; oy++) {
        std::memset(sums, 0, (size_t)w * 3 * sizeof(uint64_t));
        for (int32_t r = 0; r < sy; r++) {
            const uint8_t* row = s->pixels + (size_t)(y < 600 ? y : 599) * s->pitch;
            int64_t x = 0;
            for (int64_t k = 0; k < N; k++) {
                // With more samples than columns x can reach 800 early: at N = 1600 the last
                // sample would read column 800, so it is held at 799.
                const uint8_t* p = row + (size_t)(x < 800 ? x : 799) * s->bytesPerPixel;
                uint64_t* sum = &sums[(k / sx) * 3];
                sum[0] += p[0];
                sum[1] += p[1];
                sum[2] += p[2];
                x += xs.next();
            }
            y += ys.next();
        }
        const uint64_t div = (uint64_t)sx * (uint64_t)sy;
        for (int32_t i = 0; i < w * 3; i++) *out++ = (uint8_t)(sums[i] / div);
    }
    return 1;
}

int SNAPblit(int32_t surface, int32_t x, int32_t y, const uint8_t* rgb, int32_t w, int32_t h) {
    if (!rgb) return 0;
    const DXGLSurface* s = DXGLsurf(surface);
    if (!s || !DXGLlockSurf(surface, 1)) return 0;
    for (int32_t r = 0; r < h; r++) {
        const int64_t ty = (int64_t)y + r;
        // Rows go downward, so the first one below the surface ends the loop, while rows above it
        // are skipped.
        if (ty >= s->height) break;
        if (ty < 0) continue;
        for (int32_t c = 0; c < w; c++) {
            const int64_t tx = (int64_t)x + c;
            if (tx >= s->width) break;
            if (tx < 0) continue;
            uint8_t* p = s->pixels + (size_t)ty * s->pitch + (size_t)tx * s->bytesPerPixel;
            std::memcpy(p, rgb + ((size_t)r * w + c) * 3, 3);
        }
    }
    return 1;
}
