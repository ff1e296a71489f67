/*
 * Writes straight into a surface's 32-bit pixels, either a solid colour blended over a rectangle
 * or a half-size copy in which each 2 by 2 source block makes one pixel. Both kernels build the
 * output rectangle in 64 bits from the destination's corner and the source rectangle's size, then
 * clip it to the clip rectangle and the surface before any row is touched. They return 0 when a
 * rectangle or surface is missing or a lock fails, and 1 when clipping leaves nothing to draw.
 */
#include "effects/fill.h"

#include "graphics/blt.h"
#include "text/msgwin.h"

namespace {
inline int32_t clampByte(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
// The channel scaling of the common finish.
inline int32_t scale(int32_t c, int32_t k) { return k == 0 ? 0 : k == 255 ? c : (c * ((k + 1) >> 1)) >> 7; }
}  // namespace

int32_t BLTfill(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t*, int32_t,
                const Rectangle* srcRect, const Rectangle*, const int32_t*, int32_t, int32_t, int32_t,
                const int32_t* extParams, const int32_t* toneAdd, int32_t, uint32_t) {
    if (!dstRect || !srcRect) return 0;
    // Only the size of the source rectangle counts here; no source surface is read.
    Rect64 O{dstRect->left, dstRect->top, dstRect->left + ((int64_t)srcRect->right - srcRect->left),
             dstRect->top + ((int64_t)srcRect->bottom - srcRect->top)};
    if (clipRect && !RECTclipPair(nullptr, &O, RECTwiden(*clipRect))) return 1;
    if (RECTempty(O)) return 1;
    DXGLSurface* d = DXGLsurf(dstSurface);
    if (!d || !DXGLlockSurf(dstSurface, 1)) return 0;
    if (!RECTclipPair(nullptr, &O, Rect64{0, 0, d->width, d->height})) return 1;

    const CellRec* draw = BLTcurDraw ? BLTcurDraw : &BLTdefaultDraw;
    int32_t o = clampByte(draw->opacity), t = clampByte(draw->tone), b = draw->blendMode;
    if (b == 1 && o == 255) b = 0;
    // Blend 0 and values outside 1 to 3 drop the record's opacity, so the colour's alpha alone
    // weighs the fill.
    if (b < 1 || b > 3) {
        b = 0;
        o = 255;
    }
    const uint32_t colour = extParams ? (uint32_t)extParams[0] : 0;
    int32_t c[4];
    for (int i = 0; i < 4; i++) c[i] = (int32_t)((colour >> (8 * i)) & 0xFF);
    // A tone of 255 skips the addends too. Below it, tone 127 gives h = 64 and turns a channel of
    // 200 into 100, while alpha takes its addend but no scaling.
    if (t < 255) {
        const int32_t h = (t + 1) >> 1;
        for (int i = 0; i < 3; i++) c[i] = clampByte(((c[i] * h) >> 7) + (toneAdd ? toneAdd[i] : 0));
        c[3] = clampByte(c[3] + (toneAdd ? toneAdd[3] : 0));
    }
    // The colour's own alpha always acts, scaled by the opacity for the blends.
    const int32_t k = (c[3] * (o + 1)) >> 8;
    // With k at 0 each blend would give back the destination pixel, so nothing is written.
    if (k == 0) return 1;
    int32_t sc[4];
    // The colour's part is the same for each pixel and is made once. For k = 64 a channel of 200
    // gives (200 * 32) >> 7 = 50; a destination byte of 100 then keeps (100 * 96) >> 7 = 75, and
    // blend 0 stores 125.
    for (int i = 0; i < 4; i++) sc[i] = scale(c[i], k);
    for (int64_t y = O.top; y < O.bottom; y++) {
        uint32_t* row = DXGLpixel(d, 0, (int32_t)y);
        for (int64_t x = O.left; x < O.right; x++) {
            const uint32_t p = row[x];
            uint32_t out = 0;
            for (int i = 0; i < 4; i++) {
                const int32_t dv = (int32_t)((p >> (8 * i)) & 0xFF);
                int32_t v;
                if (b <= 1)
                    v = sc[i] + scale(dv, 255 - k);
                else if (b == 2)
                    v = dv + sc[i];
                else
                    v = dv - sc[i];
                // Adding and subtracting can leave 0 to 255, and an unclamped value would spill
                // into the neighbouring channels.
                out |= (uint32_t)clampByte(v) << (8 * i);
            }
            row[x] = out;
        }
    }
    return 1;
}

int32_t BLThalve(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t* dstWeights,
                 int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds, const int32_t* srcWeights,
                 int32_t extSurface, int32_t reserved10, int32_t reserved11, const int32_t* extParams,
                 const int32_t* toneAdd, int32_t reserved14, uint32_t colourKey) {
    if (!dstRect || !srcRect) return 0;
    // An odd last column or row is dropped: a width of 5 gives 2.
    const int64_t halfW = ((int64_t)srcRect->right - srcRect->left) / 2;
    const int64_t halfH = ((int64_t)srcRect->bottom - srcRect->top) / 2;
    Rect64 O{dstRect->left, dstRect->top, dstRect->left + halfW, dstRect->top + halfH};
    // Without smoothing nothing is averaged: BLTdraw gets the top-left quarter of the source
    // rectangle, the same size as the output.
    if (SmoothOff != 0) {
        const Rectangle out = RECTnarrow(O);
        const Rectangle quarter{srcRect->left, srcRect->top, (int32_t)(srcRect->left + halfW),
                                (int32_t)(srcRect->top + halfH)};
        return BLTdraw(dstSurface, &out, clipRect, dstWeights, srcSurface, &quarter, srcBounds, srcWeights, extSurface,
                       reserved10, reserved11, extParams, toneAdd, reserved14, colourKey);
    }
    // H is clipped along with O and counts in output pixels from the source rectangle's corner.
    // Its left and top are doubled to find the first block, so 3 clipped columns skip 6 source
    // columns.
    Rect64 H{0, 0, halfW, halfH};
    if (RECTempty(O)) return 1;
    if (clipRect && !RECTclipPair(&H, &O, RECTwiden(*clipRect))) return 1;
    DXGLSurface* s = DXGLsurf(srcSurface);
    DXGLSurface* d = DXGLsurf(dstSurface);
    if (!s || !d || !DXGLlockSurf(srcSurface, 1) || !DXGLlockSurf(dstSurface, 1)) return 0;
    if (!RECTclipPair(&H, &O, Rect64{0, 0, d->width, d->height})) return 1;
    // Only blocks that lie wholly inside the source are read; the others draw nothing
    // (the original read past the surface).
    const int64_t sx0 = srcRect->left + 2 * H.left, sy0 = srcRect->top + 2 * H.top;
    const int64_t n = O.right - O.left;
    for (int64_t j = 0; j < O.bottom - O.top; j++) {
        const int64_t sy = sy0 + 2 * j;
        if (sy < 0 || sy + 1 >= s->height) continue;
        const uint32_t* r0 = (const uint32_t*)(s->pixels + sy * s->pitch);
        const uint32_t* r1 = (const uint32_t*)(s->pixels + (sy + 1) * s->pitch);
        uint32_t* out = DXGLpixel(d, (int32_t)O.left, (int32_t)(O.top + j));
        for (int64_t i = 0; i < n; i++) {
            const int64_t sx = sx0 + 2 * i;
            if (sx < 0 || sx + 1 >= s->width) continue;
            // The source's alpha is replaced by 255 before the key test, so a colourKey whose top
            // byte is not FF matches no pixel.
            const uint32_t px[4] = {r0[sx] | 0xFF000000u, r0[sx + 1] | 0xFF000000u, r1[sx] | 0xFF000000u,
                                    r1[sx + 1] | 0xFF000000u};
            // Two 16-bit lanes per word: blue and red, green and alpha.
            uint32_t rb = 0, ag = 0;
            int counted = 0;
            for (uint32_t q : px) {
                if (q == colourKey) continue;
                rb += q & 0x00FF00FFu;
                ag += (q >> 8) & 0x00FF00FFu;
                counted++;
            }
            // A block made up of key pixels alone leaves the destination untouched.
            if (counted == 0) continue;
            const uint32_t dp = out[i];
            // The destination pixel stands in for each keyed one, which keeps the divisor at 4:
            // three bytes of 200 over a destination of 100 give 700 >> 2 = 175.
            for (int k = counted; k < 4; k++) {
                rb += dp & 0x00FF00FFu;
                ag += (dp >> 8) & 0x00FF00FFu;
            }
            // Four bytes add up to at most 1020, so no lane carries into the next. The shift moves
            // two bits of the upper lane into the lower one, and the mask removes them.
            out[i] = ((rb >> 2) & 0x00FF00FFu) | (((ag >> 2) & 0x00FF00FFu) << 8);
        }
    }
    return 1;
}
