#include "effects/palmap.h"
#include <algorithm>
#include "base/checked.h"
#include "effects/efftable.h"
#include "graphics/blt.h"

namespace {
// A weight halved on its low 16 bits, rounding toward minus infinity, as the
// compositor's weights are used in 16-bit lanes.
int32_t halfWeight(const int32_t* w, int i, int32_t preset) {
    const int32_t v = w ? w[i] : preset;
    return (int16_t)(uint16_t)((uint32_t)v + 1u) >> 1;
}
inline uint32_t sat(int32_t v) { return (uint32_t)(v < 0 ? 0 : v > 255 ? 255 : v); }
}  // namespace

int32_t BLTpalette(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t* dstWeights,
                   int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds,
                   const int32_t* srcWeights, int32_t, int32_t, int32_t, const int32_t* extParams,
                   const int32_t* toneAdd, int32_t, uint32_t colourKey) {
    BLTframeRec fr;
    int32_t result;
    if (!BLTframe(dstSurface, dstRect, clipRect, srcSurface, srcRect, srcBounds, &fr, &result)) return result;
    const DXGLSurface *ss = fr.ss, *ds = fr.ds;
    const Rect64 S = fr.src, D = fr.dst;

    // Mended: a slot outside 0-31 or without a table draws nothing, and n is clamped to
    // the entries the table holds (the original indexed past the table).
    const int32_t slot = extParams ? extParams[0] : -1, shift = extParams ? extParams[3] & 31 : 0;
    const uint32_t mask = extParams ? (uint32_t)extParams[2] : 0, offset = extParams ? (uint32_t)extParams[4] : 0;
    const int64_t n = std::min<int64_t>(extParams ? extParams[1] : 0, TBLcount(slot, 4));
    if (n <= 0) return 1;
    const uint8_t* table = TBLat(slot, 0, 4 * n);
    if (!table) return 1;

    int32_t ws[4], wd[4], add[4];
    for (int i = 0; i < 4; i++) {
        ws[i] = halfWeight(srcWeights, i, i < 3 ? 255 : 0);
        wd[i] = halfWeight(dstWeights, i, 0);
        add[i] = toneAdd ? (int16_t)(uint16_t)(uint32_t)toneAdd[i] : 0;
    }
    // An ordinary cell (weights 255, 255, 255, 0 over 0, no tone) writes the table
    // colour with an alpha byte of 0: one mask per pixel.
    bool plain = true;
    uint32_t keep = 0;
    for (int i = 0; i < 4; i++) {
        plain = plain && wd[i] == 0 && add[i] == 0 && (ws[i] == 0 || ws[i] == 128);
        if (ws[i] == 128) keep |= 0xFFu << (8 * i);
    }
    const int64_t w = S.right - S.left, h = S.bottom - S.top;
    for (int64_t y = 0; y < h; y++) {
        const uint32_t* sp = DXGLpixel(ss, (int32_t)S.left, (int32_t)(S.top + y));
        uint32_t* dp = DXGLpixel(ds, (int32_t)D.left, (int32_t)(D.top + y));
        for (int64_t x = 0; x < w; x++) {
            const int32_t i = (int32_t)(((sp[x] & mask) >> shift) + offset);
            const uint32_t c = RDu32(table + 4 * (i < 0 ? 0 : i >= n ? n - 1 : i));
            if (c == colourKey) continue;
            if (plain) {
                dp[x] = c & keep;
                continue;
            }
            const uint32_t d = dp[x];
            uint32_t out = 0;
            for (int k = 0; k < 4; k++) {
                const int32_t cv = (int32_t)((c >> (8 * k)) & 0xFF), dv = (int32_t)((d >> (8 * k)) & 0xFF);
                out |= sat(((cv * ws[k]) >> 7) + ((dv * wd[k]) >> 7) + add[k]) << (8 * k);
            }
            dp[x] = out;
        }
    }
    return 1;
}
