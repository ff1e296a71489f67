#include "effects/mask.h"

#include <cstring>

#include "effects/maskrange.h"
#include "graphics/blt.h"

namespace {
inline int32_t sat16(int32_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }
inline int32_t lowSigned16(int32_t v) { return (int16_t)(uint16_t)(uint32_t)v; }
Rect64 boundsOf(const DXGLSurface* s) { return Rect64{0, 0, s->width, s->height}; }
}  // namespace

int32_t BLTmaskValue(uint32_t p, const int16_t w[4]) {
    const int32_t b = lowSigned16((int32_t)(p & 0xFF) * w[0]);
    const int32_t g = lowSigned16((int32_t)((p >> 8) & 0xFF) * w[1]);
    const int32_t r = lowSigned16((int32_t)((p >> 16) & 0xFF) * w[2]);
    const int32_t v = sat16(sat16(sat16(b + g) + r) + w[3]);
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

int32_t BLTmaskAlpha(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t*,
                     int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds, const int32_t*,
                     int32_t extSurface, int32_t, int32_t, const int32_t* extParams, const int32_t* toneAdd, int32_t,
                     uint32_t colourKey) {
    if (!dstRect || !srcRect) return 0;
    Rect64 S = RECTwiden(*srcRect);
    Rect64 D{dstRect->left, dstRect->top, dstRect->left + (S.right - S.left), dstRect->top + (S.bottom - S.top)};
    if (srcBounds && !RECTclipPair(&D, &S, RECTwiden(*srcBounds))) return 1;
    if (clipRect && !RECTclipPair(&S, &D, RECTwiden(*clipRect))) return 1;
    if (RECTempty(S) || RECTempty(D)) return 1;
    DXGLSurface* ss = DXGLsurf(srcSurface);
    DXGLSurface* ds = DXGLsurf(dstSurface);
    DXGLSurface* ms = DXGLsurf(extSurface);
    if (!ss || !ds || !ms) return 0;
    if (!DXGLlockSurf(srcSurface, 1) || !DXGLlockSurf(dstSurface, 1) || !DXGLlockSurf(extSurface, 1)) return 0;
    // Bounded by all three pixel stores; the mask is read at source coordinates, so a
    // source pixel without a mask pixel under it is left undrawn.
    if (!RECTclipPair(&D, &S, boundsOf(ss)) || !RECTclipPair(&D, &S, boundsOf(ms)) ||
        !RECTclipPair(&S, &D, boundsOf(ds)))
        return 1;
    if (RECTempty(S)) return 1;

    int16_t w[4];
    for (int i = 0; i < 4; i++) w[i] = extParams ? (int16_t)lowSigned16(extParams[i]) : (int16_t)0;
    BLTfinish f;
    BLTfinishFromDraw(&f, BLTcurDraw, toneAdd, colourKey);

    // A piece at a time: the mask values of the piece, and a copy of its source when the
    // source is the destination's own surface (taken from the end when the destination
    // lies to the right, so no piece reads pixels an earlier one wrote).
    constexpr int64_t kPiece = 512;
    uint8_t mv[kPiece];
    uint32_t tmp[kPiece];
    const int64_t width = S.right - S.left, height = S.bottom - S.top;
    const bool same = ss == ds;
    for (int64_t y = 0; y < height; y++) {
        const uint32_t* sp = DXGLpixel(ss, (int32_t)S.left, (int32_t)(S.top + y));
        const uint32_t* mp = DXGLpixel(ms, (int32_t)S.left, (int32_t)(S.top + y));
        uint32_t* dp = DXGLpixel(ds, (int32_t)D.left, (int32_t)(D.top + y));
        const bool overlap = same && sp != dp;
        const bool backward = overlap && dp > sp;
        for (int64_t k = 0; k < width; k += kPiece) {
            const int64_t c = width - k < kPiece ? width - k : kPiece;
            const int64_t i = backward ? width - k - c : k;
            BLTmaskValues(mp + i, w, mv, c);
            const uint32_t* src = sp + i;
            if (overlap) {
                std::memcpy(tmp, src, (size_t)c * 4);
                src = tmp;
            }
            BLTfinishRowMask(f, dp + i, src, mv, (int32_t)c);
        }
    }
    return 1;
}
