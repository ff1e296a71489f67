/*
 * Draws a block one row at a time, each shifted sideways and fetched from a displaced source row.
 * The frame set-up resolves the surfaces, clipping and finish once; the row drawer then needs just
 * a row index and two offsets, which the wave kernel derives from two stepping sine phases. The
 * set-up must have returned true before a row is drawn, as the row drawer does not check the
 * surfaces again.
 */
#include "effects/wave.h"
#include <algorithm>
#include <cstring>
#include "files/fptrig.h"
#include "graphics/blt.h"

bool BLTrowFrameInit(BLTrowFrame* fr, int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect,
                     int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds,
                     const int32_t* toneAdd, uint32_t colourKey, int32_t* result) {
    *result = 0;
    fr->ss = DXGLsurf(srcSurface);
    fr->ds = DXGLsurf(dstSurface);
    if (!fr->ss || !fr->ds || !fr->ss->pixels || !fr->ds->pixels) return false;
    *result = 1;
    if (!dstRect || !srcRect) return false;
    fr->srcLeft = srcRect->left;
    fr->srcTop = srcRect->top;
    fr->dstLeft = dstRect->left;
    fr->dstTop = dstRect->top;
    fr->w = (int64_t)srcRect->right - srcRect->left;
    fr->h = (int64_t)srcRect->bottom - srcRect->top;
    if (fr->w <= 0 || fr->h <= 0) return false;  // a mirrored cell draws nothing
    // Columns and rows are read only inside the source surface (the original read the
    // columns of the source rectangle wherever they lay).
    fr->bounds = RECTwiden(srcBounds ? *srcBounds : *srcRect);
    fr->clip = clipRect ? RECTwiden(*clipRect) : Rect64{0, 0, fr->ds->width, fr->ds->height};
    if (!RECTclipPair(nullptr, &fr->bounds, Rect64{0, 0, fr->ss->width, fr->ss->height})) return false;
    if (!RECTclipPair(nullptr, &fr->clip, Rect64{0, 0, fr->ds->width, fr->ds->height})) return false;
    // With dstTop -10, a clip from 0 to 480 and h 30, rows 10 to 29 are drawn.
    fr->first = std::max<int64_t>(0, fr->clip.top - fr->dstTop);
    fr->last = std::min<int64_t>(fr->h, fr->clip.bottom - fr->dstTop);
    if (fr->first >= fr->last) return false;
    BLTfinishFromDraw(&fr->f, BLTcurDraw, toneAdd, colourKey);
    // A row's span never leaves the bounds, so the surface's width is room enough. A non-empty
    // bounce is also what tells BLTrowDraw to copy.
    if (fr->ss == fr->ds) fr->bounce.resize((size_t)std::min<int64_t>(fr->w, fr->ss->width));
    return true;
}

// k is not tested against the clip here: callers keep it within first ... last - 1.
void BLTrowDraw(BLTrowFrame& fr, int64_t k, int64_t s, int64_t t) {
    const int64_t r = std::clamp(fr.srcTop + k - t, fr.bounds.top, fr.bounds.bottom - 1);
    const int64_t x0 = fr.dstLeft + s;  // where column 0 of the row lands
    // i0 and i1 count columns of the block. With dstLeft 100, s -20 and clip.left 90, x0 is 80 and
    // the first ten columns are skipped.
    const int64_t i0 = std::max({int64_t{0}, fr.bounds.left - fr.srcLeft, fr.clip.left - x0});
    const int64_t i1 = std::min({fr.w, fr.bounds.right - fr.srcLeft, fr.clip.right - x0});
    if (i1 <= i0) return;
    const uint32_t* sp = DXGLpixel(fr.ss, (int32_t)(fr.srcLeft + i0), (int32_t)r);
    uint32_t* dp = DXGLpixel(fr.ds, (int32_t)(x0 + i0), (int32_t)(fr.dstTop + k));
    // On one surface the spans may overlap, and the finish could read pixels it has just written.
    if (!fr.bounce.empty()) {
        std::memcpy(fr.bounce.data(), sp, (size_t)(i1 - i0) * 4);
        sp = fr.bounce.data();
    }
    BLTfinishRow(fr.f, dp, sp, (int32_t)(i1 - i0));
}

int32_t BLTwave(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t*,
                int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds, const int32_t*, int32_t,
                int32_t, int32_t, const int32_t* extParams, const int32_t* toneAdd, int32_t, uint32_t colourKey) {
    BLTrowFrame fr;
    int32_t result;
    if (!BLTrowFrameInit(&fr, dstSurface, dstRect, clipRect, srcSurface, srcRect, srcBounds, toneAdd, colourKey,
                         &result))
        return result;
    // Without parameters both amplitudes are 0, so the rows are drawn unmoved.
    static const int32_t kNone[6] = {};
    const int32_t* e = extParams ? extParams : kNone;
    // The phases count from the block's first row, whatever the clip; they wrap in 32 bits.
    uint32_t p = (uint32_t)e[1] + (uint32_t)e[2] * (uint32_t)fr.first;
    uint32_t q = (uint32_t)e[4] + (uint32_t)e[5] * (uint32_t)fr.first;
    for (int64_t k = fr.first; k < fr.last; k++) {
        // 32-bit products, shifted arithmetically: a small negative product gives -1.
        const int32_t s = (int32_t)((uint32_t)FIXsin((int32_t)p) * (uint32_t)e[0]) >> 16;
        // A positive t fetches a higher source row, which moves the picture down: a sine of 32768
        // with amplitude 8 gives 4.
        const int32_t t = (int32_t)((uint32_t)FIXsin((int32_t)q) * (uint32_t)e[3]) >> 16;
        BLTrowDraw(fr, k, s, t);
        p += (uint32_t)e[2];
        q += (uint32_t)e[5];
    }
    return 1;
}
