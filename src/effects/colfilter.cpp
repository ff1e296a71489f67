#include "effects/colfilter.h"
#include <algorithm>
#include "graphics/picture.h"
#include "graphics/surface.h"
#include "vm/interp.h"
#include "script/vmstack.h"

namespace {
// Three identity curves: plain grey.
constexpr int32_t kGrey[kColFilterCurves] = {255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255};
// Red unchanged, green and blue darkened at mid-grey: a warm-toned grey.
constexpr int32_t kWarmGrey[kColFilterCurves] = {255, 0, 255, 255, 128, 0, 105, 255, 128, 0, 90, 255};

int32_t byteOf(int32_t v) { return std::clamp(v, 0, 255); }

}  // namespace

int32_t CFLTcurve(const int32_t c[4], int32_t v) {
    const int64_t p = c[0], o0 = c[1], op = c[2], o255 = c[3];
    int64_t r;
    if (p > 0 && v <= p) r = (op - o0) * v / p + o0;
    else if (p == 255) r = op;  // only inputs above 255 get here: no division by 0
    else r = (o255 - op) * (v - p) / (255 - p) + op;
    return (int32_t)std::clamp<int64_t>(r, INT32_MIN, INT32_MAX);
}

PicHistoryEntry CFLTpackEntry(int32_t amount, int32_t mode, const int32_t curves[kColFilterCurves]) {
    PicHistoryEntry e{0, 0, (uint32_t)(mode << 8) + (uint32_t)amount, 0, 0, 0};
    uint32_t* words[3] = {&e.key, &e.alphaSlot, &e.alphaId};
    for (int i = 0; i < kColFilterCurves; i++) *words[i / 4] |= (uint32_t)(uint8_t)curves[i] << (8 * (i % 4));
    return e;
}

void CFLTunpackEntry(const PicHistoryEntry& e, int32_t* amount, int32_t* mode, int32_t curves[kColFilterCurves]) {
    *amount = (int32_t)(e.flags & 0xFF);
    *mode = (int32_t)((e.flags >> 8) & 0xFF);
    const uint32_t words[3] = {e.key, e.alphaSlot, e.alphaId};
    for (int i = 0; i < kColFilterCurves; i++) curves[i] = (int32_t)((words[i / 4] >> (8 * (i % 4))) & 0xFF);
}

int32_t CFLTapplyCurves(int32_t dstSurface, int32_t srcSurface, int32_t amount, int32_t mode,
                        const int32_t curves[kColFilterCurves]) {
    DXGLSurface* s = DXGLsurf(srcSurface);
    if (!s || !DXGLlockSurf(srcSurface, 1)) return 0;
    DXGLSurface* d = DXGLsurf(dstSurface);
    if (!d || !DXGLlockSurf(dstSurface, 1)) return 0;
    if (s->bytesPerPixel != 4 || d->bytesPerPixel != 4) return 0;
    // Mended: the amount and every curve value are clamped to bytes before they are used
    // and recorded, so that a restored filter (its record holds bytes) gives the same
    // pixels, and no channel spills into the next.
    const int32_t a = byteOf(amount);
    int32_t c[kColFilterCurves];
    for (int i = 0; i < kColFilterCurves; i++) c[i] = byteOf(curves ? curves[i] : 0);
    // One table per written channel that holds the mix already: mode 0 indexes it by
    // the channel, mode 1 by the grey value.
    uint8_t table[3][256];
    for (int k = 0; k < 3; k++) {
        // Mode 1 sends red through curve 0 and blue through curve 2.
        const int32_t* curve = c + 4 * (mode == 1 ? 2 - k : k);
        for (int32_t v = 0; v < 256; v++) table[k][v] = (uint8_t)((byteOf(CFLTcurve(curve, v)) * a + (255 - a) * v) / 255);
    }
    const int32_t w = std::min(s->width, d->width), h = std::min(s->height, d->height);
    if (mode == 0 || mode == 1) {
        for (int32_t y = 0; y < h; y++) {
            const uint8_t* sp = s->pixels + (int64_t)y * s->pitch;
            uint8_t* dp = d->pixels + (int64_t)y * d->pitch;
            for (int32_t x = 0; x < w; x++, sp += 4, dp += 4) {
                if (mode == 0) {
                    dp[0] = table[0][sp[0]];
                    dp[1] = table[1][sp[1]];
                    dp[2] = table[2][sp[2]];
                } else {
                    const int32_t grey = (sp[0] + sp[1] + sp[2]) / 3;
                    dp[0] = table[0][grey];
                    dp[1] = table[1][grey];
                    dp[2] = table[2][grey];
                }
            }
        }
    }
    // A full history slot records nothing (the original wrote past its four entries).
    if (dstSurface == srcSurface) PIChistoryAppend(dstSurface, CFLTpackEntry(a, mode, c), kColFilterFileId);
    return 1;
}

void ColFilter(VmToken* t) {
    const int32_t dst = VMargIntOr(t, -1), src = VMargIntOr(t, -1), amount = VMargIntOr(t), mode = VMargIntOr(t);
    int32_t curves[kColFilterCurves];
    for (int32_t& v : curves) v = VMargIntOr(t);  // values not given read as 0
    if (VMreplayGuard()) return;
    if (mode == 1) {
        CFLTapplyCurves(dst, src, amount, 1, kGrey);
    } else if (mode == 17) {
        CFLTapplyCurves(dst, src, amount, 1, kWarmGrey);
    } else {
        CFLTapplyCurves(dst, src, amount, mode & 15, curves);
    }
}
