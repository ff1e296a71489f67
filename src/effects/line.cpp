#include "effects/line.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include "base/checked.h"
#include "effects/efftable.h"
#include "effects/quadscan.h"
#include "files/fptrig.h"
#include "graphics/blt.h"

namespace {
// n / 65536 rounded half away from zero.
int64_t round16(int64_t n) { return n >= 0 ? (n + 32768) / 65536 : -((32768 - n) / 65536); }

int32_t sat16(int32_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }

// A 16-bit lane product shifted right by 7, as the word multiply keeps the low 16 bits.
int32_t lane(int32_t c, int32_t w) { return (int16_t)(uint16_t)(uint32_t)(c * (int32_t)(int16_t)w) >> 7; }

// Coverage comes in 17 levels, j * 255 / 16 for j = 0 to 16; the colour's share of each
// level and the destination's weight are made once per call.
struct Levels {
    int32_t colour[17][4];
    int32_t wd[17];
    int32_t add[4];
};

Levels levelsOf(uint32_t colour, int64_t f, int64_t dw, const int32_t* toneAdd) {
    Levels l;
    for (int32_t j = 0; j <= 16; j++) {
        const int64_t cov = j * 255 / 16;
        const int32_t ws = (int32_t)(((cov * f) / 255 + 1) >> 1);
        l.wd[j] = (int32_t)((255 - ((255 - dw) * cov) / 255 + 1) >> 1);
        for (int32_t c = 0; c < 4; c++) l.colour[j][c] = lane((int32_t)((colour >> (8 * c)) & 0xFF), ws);
    }
    for (int32_t c = 0; c < 4; c++) l.add[c] = toneAdd ? (int16_t)(uint16_t)(uint32_t)toneAdd[c] : 0;
    return l;
}

#ifdef __SSE2__
// The same in four 16-bit lanes: multiply, shift, two saturating adds, pack.
struct LevelLanes {
    __m128i colour[17], wd[17], add;
    explicit LevelLanes(const Levels& l) {
        for (int32_t j = 0; j <= 16; j++) {
            colour[j] = _mm_setr_epi16((int16_t)l.colour[j][0], (int16_t)l.colour[j][1], (int16_t)l.colour[j][2],
                                       (int16_t)l.colour[j][3], 0, 0, 0, 0);
            wd[j] = _mm_set1_epi16((int16_t)l.wd[j]);
        }
        add = _mm_setr_epi16((int16_t)l.add[0], (int16_t)l.add[1], (int16_t)l.add[2], (int16_t)l.add[3], 0, 0, 0, 0);
    }
    uint32_t mix(int32_t j, uint32_t old) const {
        const __m128i o = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int32_t)old), _mm_setzero_si128());
        const __m128i t = _mm_adds_epi16(_mm_adds_epi16(colour[j], _mm_srai_epi16(_mm_mullo_epi16(o, wd[j]), 7)), add);
        return (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(t, t));
    }
};
#endif

uint32_t mixPixel(const Levels& l, int32_t j, uint32_t old) {
    uint32_t out = 0;
    for (int32_t c = 0; c < 4; c++) {
        const int32_t v = sat16(sat16(l.colour[j][c] + lane((int32_t)((old >> (8 * c)) & 0xFF), l.wd[j])) + l.add[c]);
        out |= (uint32_t)(v < 0 ? 0 : v > 255 ? 255 : v) << (8 * c);
    }
    return out;
}
}  // namespace

int32_t BLTline(int32_t dstSurface, const Rectangle*, const Rectangle* clipRect, const int32_t* dstWeights, int32_t,
                const Rectangle*, const Rectangle*, const int32_t* srcWeights, int32_t, int32_t, int32_t,
                const int32_t* extParams, const int32_t* toneAdd, int32_t, uint32_t) {
    // An empty destination slot is refused here rather than trusted.
    const DXGLSurface* ds = DXGLsurf(dstSurface);
    if (!ds || !ds->pixels || !extParams) return 1;
    const int32_t* p = extParams;
    // Mended: all of it in 64 bits (the 32-bit products overflowed near 2048 pixels).
    const int64_t x0 = p[1], y0 = p[2], dx = (int64_t)p[3] - x0, dy = (int64_t)p[4] - y0;
    const int64_t w = p[5], e0 = p[6], e1 = p[7];
    const int64_t L16 = (int64_t)(std::sqrt((double)dx * (double)dx + (double)dy * (double)dy) * 16.0);
    if (w < 1 || L16 < 1) return 1;
    const int64_t lenExt = L16 + 16 * (e0 + e1);  // the extended band's length, 1/16 pixel
    if (lenExt < 1) return 1;

    const int64_t S = dy * (1 << 20) / L16, C = -dx * (1 << 20) / L16;
    const int64_t W2 = 16 * (w + 2), h = 8 * w, b0 = -1 - h / 16, b1 = (W2 - h) / 16 - 1;
    const int64_t A2 = 16 * (e0 + e1 + 2) + L16, a0 = -e0 - 1, a1 = (A2 - 16 * e0) / 16 - 1;
    if (a1 <= a0) return 1;

    QSsetup q;
    const int64_t ca[4] = {a0, a0, a1, a1}, cb[4] = {b0, b1, b0, b1};
    for (int32_t i = 0; i < 4; i++)
        q.q[i] = QScorner{x0 + round16(S * cb[i] - C * ca[i]), y0 + round16(C * cb[i] + S * ca[i]), i};
    QScorner* k = q.q;
    auto after = [&](int32_t a, int32_t b) { return k[a].y > k[b].y || (k[a].y == k[b].y && k[a].x > k[b].x); };
    auto swap2 = [&](int32_t a, int32_t b, int32_t c, int32_t d) {
        std::swap(k[a], k[b]);
        std::swap(k[c], k[d]);
    };
    if (after(0, 1)) swap2(0, 1, 2, 3);
    if (after(0, 2)) swap2(0, 2, 1, 3);
    if (after(0, 3)) std::swap(k[0], k[3]);
    if (after(0, 1)) swap2(0, 1, 2, 3);
    const __int128 cross = (__int128)(k[2].y - k[0].y) * (k[1].x - k[0].x) - (__int128)(k[1].y - k[0].y) * (k[2].x - k[0].x);
    if (cross < 0) std::swap(k[1], k[2]);
    q.uNear = 0;
    q.uFar = W2;
    q.vNear = 0;
    q.vFar = A2;
    q.uExtent = W2;
    q.vExtent = A2;
    const QSstep du = QSstepMake(S * W2 / (b1 - b0), 65536), dv = QSstepMake(-(C * A2 / (a1 - a0)), 65536);

    // Intensity: from the cell being drawn, or from the weights when there is none.
    const CellRec* cell = BLTcurDraw;
    const int64_t dw = dstWeights ? dstWeights[0] : 0;
    int64_t f;
    if (cell) {
        const int64_t kk = cell->blendMode == 0 ? 255 : cell->blendMode == 3 ? -255 : cell->opacity;
        f = (int64_t)cell->tone * kk / 255;
    } else {
        f = dw == 255 ? (srcWeights ? srcWeights[0] : 0) : 255 - dw;
    }
    const Levels lv = levelsOf((uint32_t)p[0], f, dw, toneAdd);
#ifdef __SSE2__
    const LevelLanes lanes(lv);
#endif
    // Levels that leave the pixel as it is (no coverage, no addend) or that do not read
    // it (a weight of 0 on the destination) skip the mix.
    bool keep[17], fixed[17];
    uint32_t fixedPx[17];
    const bool noAdd = !lv.add[0] && !lv.add[1] && !lv.add[2] && !lv.add[3];
    for (int32_t j = 0; j <= 16; j++) {
        keep[j] = noAdd && lv.wd[j] == 128 && lv.colour[j][0] == 0 && lv.colour[j][1] == 0 && lv.colour[j][2] == 0 &&
                  lv.colour[j][3] == 0;
        fixed[j] = lv.wd[j] == 0;
        fixedPx[j] = mixPixel(lv, j, 0);
    }

    Rect64 clip{0, 0, ds->width, ds->height};
    if (clipRect && !RECTclipPair(nullptr, &clip, RECTwiden(*clipRect))) return 1;
    const int64_t rampIn = 16 * w, rampOut = 16 * (w + 1), aEnd = lenExt + 16;
    auto pixel = [&](int32_t j, uint32_t old) {
        if (keep[j]) return old;
        if (fixed[j]) return fixedPx[j];
#ifdef __SSE2__
        return lanes.mix(j, old);
#else
        return mixPixel(lv, j, old);
#endif
    };
    QSscanner(q).scan(clip, [&](const QSrow& r) {
        QSspan sp;
        if (!QSspanOf(r, clip, true, du, dv, &sp)) return;
        // Along a long side the left edge moves by fractions only: its fraction shifts
        // the across coordinate so that the ramp follows the true edge.
        int64_t corr = 0;
        const QSstep& e = *r.leftEdge;
        if (r.walkU->sign == 0 && e.step == 0) {
            const int64_t qv = e.acc * 16 / 65536;
            corr = e.sign * du.sign < 0 ? qv : -qv;
        }
        uint32_t* drow = DXGLpixel(ds, 0, (int32_t)r.y);
        const QSfixed U(sp.u, sp.du), V(sp.v, sp.dv);
        // Where no coverage leaves pixels as they are, only the band's own columns are
        // walked; its full-coverage middle [mid0, mid1) is one run. Huge positions wrap,
        // so the row is split only when they cannot, and only when it is long enough to
        // repay the searches.
        const int64_t n = sp.end - sp.first;
        int64_t lo = 0, hi = n, mid0 = n, mid1 = n;
        if (n >= 16 && QSfits(sp.u, sp.du) && QSfits(sp.v, sp.dv)) {
            if (keep[0]) {
                QSnarrow(U, n, -corr, rampOut - corr, &lo, &hi);
                QSnarrow(V, n, 16, aEnd, &lo, &hi);
            }
            mid0 = lo;
            mid1 = hi;
            QSnarrow(U, n, 16 - corr, rampIn - corr, &mid0, &mid1);
            QSnarrow(V, n, 16, aEnd, &mid0, &mid1);
            if (mid1 <= mid0) mid0 = mid1 = hi;
        }
        uint32_t* row = drow + sp.first;
        auto edge = [&](int64_t from, int64_t to) {
            uint64_t pu = (uint64_t)U.pos + (uint64_t)from * (uint64_t)U.inc;
            uint64_t pv = (uint64_t)V.pos + (uint64_t)from * (uint64_t)V.inc;
            for (int64_t x = from; x < to; x++, pu += (uint64_t)U.inc, pv += (uint64_t)V.inc) {
                const int64_t b = U.valueOf((int64_t)pu) + corr, a = V.valueOf((int64_t)pv);
                int32_t j = 0;
                if (b < 0 || a < 16 || a >= aEnd) j = 0;
                else if (b < 16) j = (int32_t)b;
                else if (b < rampIn) j = 16;
                else if (b < rampOut) j = (int32_t)(rampOut - b);
                row[x] = pixel(j, row[x]);
            }
        };
        edge(lo, mid0);
        if (fixed[16]) std::fill(row + mid0, row + mid1, fixedPx[16]);
        else
            for (int64_t x = mid0; x < mid1; x++) row[x] = pixel(16, row[x]);
        edge(mid1, hi);
    });
    return 1;
}

int32_t BLTpolyline(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect,
                    const int32_t* dstWeights, int32_t srcSurface, const Rectangle* srcRect,
                    const Rectangle* srcBounds, const int32_t* srcWeights, int32_t extSurface, int32_t reserved10,
                    int32_t reserved11, const int32_t* extParams, const int32_t* toneAdd, int32_t reserved14,
                    uint32_t colourKey) {
    if (!extParams || extParams[2] <= 0) return 1;
    const CellRec* cell = BLTcurDraw ? BLTcurDraw : &BLTdefaultDraw;
    const int32_t* p = extParams;
    const int64_t c = FIXcos(p[3]), s = FIXsin(p[3]);
    // Only records inside the table are read; the chain stops at its end (the original
    // read on past it).
    const int32_t slot = p[0];
    const int64_t from = std::max<int64_t>(p[1], 0), to = std::min<int64_t>((int64_t)p[1] + p[2], TBLcount(slot, kPolyPointBytes));
    const BLTkernel segment = BLTkernelAt(kKernelExtBase + kExtDrawLine);
    bool pending = false;
    int32_t px = 0, py = 0;
    for (int64_t i = from; i < to; i++) {
        const uint8_t* rec = TBLat(slot, i * kPolyPointBytes, kPolyPointBytes);
        const uint32_t flags = RDu32(rec);
        if (flags & kPolySkip) continue;
        float fx, fy;
        std::memcpy(&fx, rec + 4, 4);
        std::memcpy(&fy, rec + 8, 4);
        const int64_t xi = F2Itrunc((double)fx * cell->scaleX), yi = F2Itrunc((double)cell->scaleY * fy);
        const int32_t X = (int32_t)(cell->posX + ((xi * c - yi * s) >> 16));
        const int32_t Y = (int32_t)(cell->posY + ((xi * s + yi * c) >> 16));
        if (pending) {
            const int32_t block[8] = {p[4], px, py, X, Y, p[5], p[6], p[7]};
            segment(dstSurface, dstRect, clipRect, dstWeights, srcSurface, srcRect, srcBounds, srcWeights, extSurface,
                    reserved10, reserved11, block, toneAdd, reserved14, colourKey);
            if (flags & kPolyEnd) break;
        }
        pending = true;
        px = X;
        py = Y;
    }
    return 1;
}
