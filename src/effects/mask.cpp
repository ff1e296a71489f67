/*
 * Draws a source rectangle unscaled, each pixel's opacity taken from a mask surface. The
 * rectangles are first clipped as a pair, so that source and destination stay aligned, then the
 * surfaces are locked and the pair is clipped again to their real sizes. BLTmaskRows relies on
 * that second clip, since it walks the rows without bounds checks and hands each piece to the
 * finish.
 */
#include "effects/mask.h"

#include "effects/maskrange.h"
#include "graphics/blt.h"

namespace {
inline int32_t sat16(int32_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }
// Wraps rather than clamps: 200 * 200 = 40000 becomes -25536.
inline int32_t lowSigned16(int32_t v) { return (int16_t)(uint16_t)(uint32_t)v; }
Rect64 boundsOf(const DXGLSurface* s) { return Rect64{0, 0, s->width, s->height}; }
}  // namespace

int32_t BLTmaskValue(uint32_t p, const int16_t w[4]) {
    const int32_t b = lowSigned16((int32_t)(p & 0xFF) * w[0]);
    const int32_t g = lowSigned16((int32_t)((p >> 8) & 0xFF) * w[1]);
    const int32_t r = lowSigned16((int32_t)((p >> 16) & 0xFF) * w[2]);
    // The order of the sums matters because each is clamped: 30000 + 30000 stops at 32767, and
    // adding -10000 then gives 22767, not 50000.
    const int32_t v = sat16(sat16(sat16(b + g) + r) + w[3]);
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

int32_t BLTmaskAlpha(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t*,
                     int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds, const int32_t*,
                     int32_t extSurface, int32_t, int32_t, const int32_t* extParams, const int32_t* toneAdd, int32_t,
                     uint32_t colourKey) {
    if (!dstRect || !srcRect) return 0;
    Rect64 S = RECTwiden(*srcRect);
    // The size comes from the source; the right and bottom of dstRect are not used.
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

    // The zero offsets make mask coordinates equal source coordinates.
    BLTmaskRows(ss, ds, ms, S, D, 0, 0, w,
                [&](uint32_t* dst, const uint32_t* src, const uint8_t* mv, int32_t n) {
                    BLTfinishRowMask(f, dst, src, mv, n);
                });
    return 1;
}
