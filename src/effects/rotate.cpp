#include "effects/rotate.h"
#include <algorithm>
#include <utility>
#include "effects/quadscan.h"
#include "files/fptrig.h"
#include "graphics/blt.h"

namespace {
constexpr int64_t kPivotLimit = int64_t{1} << 32;

}  // namespace

int32_t BLTrotate(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t*,
                  int32_t srcSurface, const Rectangle* srcRect, const Rectangle*, const int32_t*, int32_t, int32_t,
                  int32_t, const int32_t* extParams, const int32_t* toneAdd, int32_t, uint32_t colourKey) {
    if (!dstRect || !srcRect) return 0;
    const Rect64 D = RECTwiden(*dstRect), S = RECTwiden(*srcRect);
    const int64_t W = D.right - D.left, H = D.bottom - D.top;
    if (W == 0 || H == 0) return 1;
    const DXGLSurface* ss = DXGLsurf(srcSurface);
    const DXGLSurface* ds = DXGLsurf(dstSurface);
    if (!ss || !ds || !ss->pixels || !ds->pixels) return 0;
    const int64_t sw = S.right - S.left, sh = S.bottom - S.top;
    // Mended: an empty source rectangle draws nothing instead of dividing by zero.
    if (sw == 0 || sh == 0) return 1;
    BLTfinish f;
    BLTfinishFromDraw(&f, BLTcurDraw, toneAdd, colourKey);

    const int32_t angle = extParams ? extParams[0] : 0;
    const int64_t c = FIXcos(angle), s = FIXsin(angle);
    const int64_t px = (extParams ? extParams[1] : 0) * W / sw, py = (extParams ? extParams[2] : 0) * H / sh;
    // A bound added: a pivot further than 2^32 pixels from the rectangle draws nothing
    // (the original's 32-bit products wrapped long before).
    if (px <= -kPivotLimit || px >= kPivotLimit || py <= -kPivotLimit || py >= kPivotLimit) return 1;

    QSsetup q;
    const int64_t lx[4] = {-px, W - px, -px, W - px}, ly[4] = {-py, -py, H - py, H - py};
    for (int32_t i = 0; i < 4; i++)
        q.q[i] = QScorner{D.left + px + (lx[i] * c - ly[i] * s) / 65536, D.top + py + (lx[i] * s + ly[i] * c) / 65536, i};
    // Q0 the top corner (the smaller X between equal Y), then the next two likewise.
    for (int32_t i = 0; i < 3; i++) {
        int32_t best = i;
        for (int32_t j = i + 1; j < 4; j++)
            if (q.q[j].y < q.q[best].y || (q.q[j].y == q.q[best].y && q.q[j].x < q.q[best].x)) best = j;
        std::swap(q.q[i], q.q[best]);
    }
    if (q.q[2].x > q.q[1].x) std::swap(q.q[1], q.q[2]);
    q.uNear = S.left;
    q.uFar = S.right - 1;
    q.vNear = S.top;
    q.vFar = S.bottom - 1;
    q.uExtent = sw;
    q.vExtent = sh;
    const QSstep du = QSstepMake(sw * c / W, 65536), dv = QSstepMake(-(sh * s / H), 65536);

    Rect64 clip{0, 0, ds->width, ds->height};
    if (clipRect && !RECTclipPair(nullptr, &clip, RECTwiden(*clipRect))) return 1;
    // Samples come from the source rectangle and, mended, only from the source
    // surface's pixels.
    const int64_t uLo = std::max<int64_t>(S.left, 0), uHi = std::min<int64_t>(S.right, ss->width);
    const int64_t vLo = std::max<int64_t>(S.top, 0), vHi = std::min<int64_t>(S.bottom, ss->height);
    const uint8_t* spix = ss->pixels;
    const int64_t pitch = ss->pitch;
    QSscanner(q).scan(clip, [&](const QSrow& r) {
        QSspan sp;
        if (!QSspanOf(r, clip, false, du, dv, &sp)) return;
        // A walk too far out to step without overflow has no sample in the source.
        if (!QSfits(sp.u, sp.du) || !QSfits(sp.v, sp.dv)) return;
        const QSfixed U(sp.u, sp.du), V(sp.v, sp.dv);
        const int64_t n = sp.end - sp.first;
        int64_t lo = 0, hi = n;
        QSnarrow(U, n, uLo, uHi, &lo, &hi);
        QSnarrow(V, n, vLo, vHi, &lo, &hi);
        uint32_t* drow = DXGLpixel(ds, 0, (int32_t)r.y) + sp.first;
        uint32_t buf[1024];
        int64_t pu = U.pos + lo * U.inc, pv = V.pos + lo * V.inc;
        for (int64_t i = lo; i < hi; i += 1024) {
            const int32_t m = (int32_t)(hi - i < 1024 ? hi - i : 1024);
            for (int32_t k = 0; k < m; k++, pu += U.inc, pv += V.inc)
                buf[k] = *(const uint32_t*)(spix + V.valueOf(pv) * pitch + U.valueOf(pu) * 4);
            BLTfinishRow(f, drow + i, buf, m);
        }
    });
    return 1;
}
