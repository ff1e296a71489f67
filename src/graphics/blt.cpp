#include "graphics/blt.h"
#include <cstring>
#include "base/checked.h"
#include "base/work.h"
#include "graphics/fill.h"

CellRec* BLTcurDraw;
CellRec BLTdefaultDraw;

#define K0 BLTdraw
#define K8 BLTdrawScaled
#define KD8 K0, K0, K0, K0, K0, K0, K0, K0
// Slots 32 + m hold the extended kernels, filled by the effects at start-up
// (EFXinstallKernels); modes without one of their own draw with BLTdraw.
BLTkernel BLTkernelsMMX[kKernelSlots] = {
    KD8, K8, K8, K8, K8, K8, K8, K8, K8, KD8, KD8,  // 0-31
    BLTfill, K0, K0, K0, K0, K0, K0, K0,            // 32-39: mode 0 fills
    KD8,                                            // 40-47
    K0, BLThalve, K0, K0, K0, K0, K0, K0,           // 48-55: mode 17 halves
    KD8, KD8, KD8,                                  // 56-79
};
#undef K0
#undef K8
#undef KD8
const BLTkernel* BLTkernelTable = BLTkernelsMMX;

BLTkernel BLTkernelAt(int32_t slot) {
    if (slot < 0 || slot >= kKernelSlots) return BLTdraw;
    return BLTkernelTable[slot];
}

int32_t BLTselectKernels() { return BLTsetSimdLevel(BLTcpuLevel()); }

void BLTresetDefaultDraw() {
    BLTdefaultDraw.drawFlags = 0x10003;
    BLTdefaultDraw.tone = 255;
    BLTdefaultDraw.opacity = 255;
    BLTdefaultDraw.blendMode = 0;
    BLTdefaultDraw.toneColour = 0;
}

void BLTfinishFromDraw(BLTfinish* f, const CellRec* draw, const int32_t* toneAdd, uint32_t colourKey) {
    if (draw) BLTfinishPrepare(f, draw->drawFlags, draw->opacity, draw->tone, draw->blendMode, toneAdd, colourKey);
    else BLTfinishPrepare(f, 0x10003, 255, 255, 0, toneAdd, colourKey);
}

void BLTstepInit(BLTstep* step, int32_t num, int32_t den) {
    *step = BLTstep{0, 0, 0, 0};
    if (den <= 0 || num == 0) return;
    step->sign = num < 0 ? -1 : 1;
    const uint32_t a = num < 0 ? 0u - (uint32_t)num : (uint32_t)num;
    const uint32_t d = (uint32_t)den;
    step->step = WRAPmul((int32_t)(a / d), step->sign);
    step->frac = (int32_t)(((a % d) * 65536u + d - 1u) / d);
}

// Finishes n source pixels over a destination row; a source that may overlap the
// destination (a surface drawn onto itself) goes through a bounce buffer, a piece at a
// time, the pieces taken from the end when the destination lies to the right, so that
// no piece reads pixels an earlier piece has written.
static void finishSpan(const BLTfinish& f, uint32_t* dst, const uint32_t* src, int64_t n, bool overlap) {
    if (!overlap) {
        BLTfinishRow(f, dst, src, (int32_t)n);
        return;
    }
    constexpr int64_t kPiece = 1024;
    uint32_t tmp[kPiece];
    const bool backward = dst > src;
    for (int64_t k = 0; k < n; k += kPiece) {
        const int64_t c = n - k < kPiece ? n - k : kPiece;
        const int64_t i = backward ? n - k - c : k;
        std::memcpy(tmp, src + i, (size_t)c * 4);
        BLTfinishRow(f, dst + i, tmp, (int32_t)c);
    }
}

static Rect64 boundsOf(const DXGLSurface* s) { return Rect64{0, 0, s->width, s->height}; }

bool BLTframe(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, int32_t srcSurface,
              const Rectangle* srcRect, const Rectangle* srcBounds, BLTframeRec* out, int32_t* result) {
    *result = 0;
    if (!dstRect || !srcRect) return false;
    Rect64& S = out->src;
    Rect64& D = out->dst;
    S = RECTwiden(*srcRect);
    D = Rect64{dstRect->left, dstRect->top, dstRect->left + (S.right - S.left), dstRect->top + (S.bottom - S.top)};
    *result = 1;
    if (srcBounds && !RECTclipPair(&D, &S, RECTwiden(*srcBounds))) return false;
    if (clipRect && !RECTclipPair(&S, &D, RECTwiden(*clipRect))) return false;
    if (RECTempty(S)) return false;
    out->ss = DXGLsurf(srcSurface);
    out->ds = DXGLsurf(dstSurface);
    *result = 0;
    if (!out->ss || !out->ds) return false;
    // Bounded by both pixel stores whatever the caller passed (the unclipped copy
    // trusted its callers).
    *result = 1;
    if (!RECTclipPair(&D, &S, boundsOf(out->ss)) || !RECTclipPair(&S, &D, boundsOf(out->ds))) return false;
    *result = 0;
    return out->ss->pixels && out->ds->pixels;
}

int32_t BLTdraw(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t*,
                int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds, const int32_t*, int32_t,
                int32_t, int32_t, const int32_t*, const int32_t* toneAdd, int32_t, uint32_t colourKey) {
    BLTframeRec fr;
    int32_t result;
    if (!BLTframe(dstSurface, dstRect, clipRect, srcSurface, srcRect, srcBounds, &fr, &result)) return result;
    DXGLSurface *ss = fr.ss, *ds = fr.ds;
    const Rect64 S = fr.src, D = fr.dst;
    BLTfinish f;
    BLTfinishFromDraw(&f, BLTcurDraw, toneAdd, colourKey);
    const int64_t w = S.right - S.left, h = S.bottom - S.top;
    WORKcharge((uint64_t)(w * h * 4));
    const bool same = ss == ds;
    if (f.variant == 0 && !same && w * 4 == ss->pitch && w * 4 == ds->pitch) {
        // Whole rows of both stores: one block copy.
        std::memcpy(DXGLpixel(ds, 0, (int32_t)D.top), DXGLpixel(ss, 0, (int32_t)S.top), (size_t)(w * h * 4));
        return 1;
    }
    for (int64_t y = 0; y < h; y++) {
        const uint32_t* sp = DXGLpixel(ss, (int32_t)S.left, (int32_t)(S.top + y));
        uint32_t* dp = DXGLpixel(ds, (int32_t)D.left, (int32_t)(D.top + y));
        finishSpan(f, dp, sp, w, same && sp != dp);
    }
    return 1;
}

int32_t BLTdrawScaled(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t*,
                      int32_t srcSurface, const Rectangle* srcRect, const Rectangle*, const int32_t*, int32_t,
                      int32_t, int32_t, const int32_t*, const int32_t* toneAdd, int32_t, uint32_t colourKey) {
    if (!dstRect || !srcRect) return 0;
    const Rect64 D = RECTwiden(*dstRect);
    if (RECTempty(D)) return 1;
    DXGLSurface* ss = DXGLsurf(srcSurface);
    DXGLSurface* ds = DXGLsurf(dstSurface);
    if (!ss || !ds) return 0;
    if (!ss->pixels || !ds->pixels) return 0;
    BLTfinish f;
    BLTfinishFromDraw(&f, BLTcurDraw, toneAdd, colourKey);

    // Destination column D.left + i samples S.left + sign * (i * |qx| >> 16), row likewise.
    // The walk starts at the clip edge instead of stepping from D.left, in 64 bits, and a
    // sample outside the source surface draws nothing (the original read past the
    // surface and stepped from far outside the clip).
    const Rect64 S = RECTwiden(*srcRect);
    const int64_t qx = (S.right - S.left) * 65536 / (D.right - D.left);
    const int64_t qy = (S.bottom - S.top) * 65536 / (D.bottom - D.top);
    const int64_t sx = qx < 0 ? -1 : 1, ax = qx < 0 ? -qx : qx;
    const int64_t sy = qy < 0 ? -1 : 1, ay = qy < 0 ? -qy : qy;
    Rect64 W = D;  // drawn window: D within the clip and the destination surface
    const Rect64 C = clipRect ? RECTwiden(*clipRect) : boundsOf(ds);
    const bool same = ss == ds;
    if (!RECTclipPair(nullptr, &W, C) || !RECTclipPair(nullptr, &W, boundsOf(ds))) return 1;

    // The columns whose samples lie inside the source: one run, as samples are monotone.
    auto colAt = [&](int64_t x) { return S.left + sx * (((x - D.left) * ax) >> 16); };
    auto firstWhere = [&](auto pred) {  // first x of the window where pred turns true
        int64_t lo = W.left, hi = W.right;
        while (lo < hi) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (pred(colAt(mid))) hi = mid;
            else lo = mid + 1;
        }
        return lo;
    };
    const int64_t sw = ss->width;
    const int64_t x0 = sx > 0 ? firstWhere([](int64_t c) { return c >= 0; })
                              : firstWhere([sw](int64_t c) { return c < sw; });
    const int64_t x1 = sx > 0 ? firstWhere([sw](int64_t c) { return c >= sw; })
                              : firstWhere([](int64_t c) { return c < 0; });
    if (x1 <= x0) return 1;
    WORKcharge((uint64_t)((x1 - x0) * (W.bottom - W.top) * 4));

    uint32_t buf[1024];  // gathered samples: a copy, so drawing a surface onto itself is defined
    int64_t lastRow = -1;
    for (int64_t y = W.top; y < W.bottom; y++) {
        const int64_t row = S.top + sy * (((y - D.top) * ay) >> 16);
        if (row < 0 || row >= ss->height) continue;
        const uint32_t* srow = DXGLpixel(ss, 0, (int32_t)row);
        uint32_t* drow = DXGLpixel(ds, 0, (int32_t)y);
        for (int64_t x = x0; x < x1; x += 1024) {
            const int32_t n = (int32_t)(x1 - x < 1024 ? x1 - x : 1024);
            // A row sampled again (enlarging) reuses its samples when they fit the buffer.
            if (!(row == lastRow && x1 - x0 <= 1024 && !same)) {
                int64_t pos = (x - D.left) * ax;
                const int64_t sl = S.left;
                if (sx > 0)
                    for (int32_t i = 0; i < n; i++, pos += ax) buf[i] = srow[sl + (pos >> 16)];
                else
                    for (int32_t i = 0; i < n; i++, pos += ax) buf[i] = srow[sl - (pos >> 16)];
            }
            BLTfinishRow(f, drow + x, buf, n);
        }
        lastRow = row;
    }
    return 1;
}
