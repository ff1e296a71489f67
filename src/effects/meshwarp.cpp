#include "effects/meshwarp.h"
#include <algorithm>
#include <cstring>
#include "effects/efftable.h"
#include "graphics/blt.h"
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MESH_X86 1
#endif

namespace {
struct Point {
    int64_t x, y;
};

// Moves from a toward a + d in 16 steps, whole pixels, truncating toward zero: each step
// adds the whole part of d / 16 and carries sixteenths of its remainder.
struct Stepper {
    int64_t pos, whole, sign;
    int32_t rest, acc;
    Stepper(int64_t a, int64_t d, int64_t k)
        : pos(a + BLTmeshStep(d, k)), whole(BLTmeshStep(d, 16) / 16), sign(d < 0 ? -1 : 1),
          rest((int32_t)((d < 0 ? -d : d) & 15)), acc((int32_t)((k * rest) & 15)) {}
    void next() {  // without a branch: the carries follow no pattern a predictor learns
        acc += rest;
        pos += whole + (sign & -(int64_t)(acc >> 4));
        acc &= 15;
    }
};

#ifdef MESH_X86
// The samples of one cell's stretch of a row, eight at a time: the source position of
// pixel u is the edge point plus d * u / 16 truncated toward zero, on each axis (what the
// stepper reaches after u steps); samples outside the window are not read and marked
// invalid. Positions and their products lie well inside 32 bits (see fitsLanes).
__attribute__((target("avx2"))) bool sampleLanes(uint32_t* buf, bool* valid, int32_t ex, int32_t ey, int32_t dx,
                                                 int32_t dy, int32_t u0, int32_t u1, const Rect64& win,
                                                 const uint8_t* base, int32_t pitchPx) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i adx = _mm256_set1_epi32(dx < 0 ? -dx : dx), ady = _mm256_set1_epi32(dy < 0 ? -dy : dy);
    const __m256i sdx = _mm256_set1_epi32(dx), sdy = _mm256_set1_epi32(dy);
    const __m256i exv = _mm256_set1_epi32(ex), eyv = _mm256_set1_epi32(ey), end = _mm256_set1_epi32(u1);
    const __m256i wl = _mm256_set1_epi32((int32_t)win.left - 1), wr = _mm256_set1_epi32((int32_t)win.right);
    const __m256i wt = _mm256_set1_epi32((int32_t)win.top - 1), wb = _mm256_set1_epi32((int32_t)win.bottom);
    const __m256i pitch = _mm256_set1_epi32(pitchPx);
    bool all = true;
    for (int32_t u = u0; u < u1; u += 8) {
        const __m256i uv = _mm256_add_epi32(_mm256_set1_epi32(u), lane);
        const __m256i act = _mm256_cmpgt_epi32(end, uv);
        const __m256i sx =
            _mm256_add_epi32(exv, _mm256_sign_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(uv, adx), 4), sdx));
        const __m256i sy =
            _mm256_add_epi32(eyv, _mm256_sign_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(uv, ady), 4), sdy));
        __m256i in = _mm256_and_si256(act, _mm256_and_si256(_mm256_cmpgt_epi32(sx, wl), _mm256_cmpgt_epi32(wr, sx)));
        in = _mm256_and_si256(in, _mm256_and_si256(_mm256_cmpgt_epi32(sy, wt), _mm256_cmpgt_epi32(wb, sy)));
        // The loads one by one: the gather instruction is slower than eight loads on
        // some processors.
        alignas(32) int32_t idx[8];
        _mm256_store_si256((__m256i*)idx, _mm256_add_epi32(_mm256_mullo_epi32(sy, pitch), sx));
        const int bits = _mm256_movemask_ps(_mm256_castsi256_ps(in));
        const int n = u1 - u < 8 ? u1 - u : 8;
        if (bits == (1 << n) - 1) {
            for (int k = 0; k < n; k++) std::memcpy(&buf[u - u0 + k], base + 4 * (int64_t)idx[k], 4);
            std::memset(valid + (u - u0), 1, (size_t)n);
            continue;
        }
        all = false;
        for (int k = 0; k < n; k++) {
            const bool v = (bits >> k) & 1;
            valid[u - u0 + k] = v;
            if (v) std::memcpy(&buf[u - u0 + k], base + 4 * (int64_t)idx[k], 4);
        }
    }
    return all;
}
// Whether a cell's edge points and steps are small enough for 32-bit lanes.
bool fitsLanes(const Point& a, const Point& b) {
    constexpr int64_t lim = 1 << 26;
    auto ok = [](int64_t v) { return v > -lim && v < lim; };
    return ok(a.x) && ok(a.y) && ok(b.x - a.x) && ok(b.y - a.y);
}
#endif
}  // namespace

int32_t BLTmeshWarp(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t*,
                    int32_t srcSurface, const Rectangle* srcRect, const Rectangle*, const int32_t*, int32_t, int32_t,
                    int32_t, const int32_t* extParams, const int32_t* toneAdd, int32_t, uint32_t colourKey) {
    DXGLSurface* ss = DXGLsurf(srcSurface);
    DXGLSurface* ds = DXGLsurf(dstSurface);
    if (!ss || !ds || !ss->pixels || !ds->pixels) return 0;
    if (!dstRect || !extParams) return 1;
    const int32_t* e = extParams;
    const int32_t table = e[0], c0 = e[1], r0 = e[2], nx = e[3], ny = e[4];
    if (nx <= 0 || ny <= 0) return 1;
    // Refused, drawing nothing: more cells across than the 256 node columns the walk
    // keeps, a slot too small for its grid header, and a node window outside the grid
    // (the original read whatever lay there).
    if (nx > kMeshWarpMaxCells) return 1;
    const uint8_t* head = TBLat(table, 0, 4);
    if (!head) return 1;
    uint16_t dims[2];
    std::memcpy(dims, head, 4);
    const int64_t cols = dims[0], rows = dims[1];
    const uint8_t* grid = TBLat(table, 0, 4 + 4 * cols * rows);
    if (!grid || c0 < 0 || (int64_t)c0 + nx >= cols || r0 < 0 || (int64_t)r0 + ny >= rows) return 1;

    // The sampling window: the cell's source rectangle within the source surface.
    const CellRec* cell = BLTcurDraw;
    Rect64 win;
    if (cell) win = Rect64{cell->srcX, cell->srcY, (int64_t)cell->srcX + cell->srcW, (int64_t)cell->srcY + cell->srcH};
    else if (srcRect) win = RECTwiden(*srcRect);
    else return 1;
    const int64_t X0 = win.left + e[5], Y0 = win.top + e[6];
    Rect64 clip = clipRect ? RECTwiden(*clipRect) : Rect64{0, 0, ds->width, ds->height};
    if (!RECTclipPair(nullptr, &win, Rect64{0, 0, ss->width, ss->height})) return 1;
    if (!RECTclipPair(nullptr, &clip, Rect64{0, 0, ds->width, ds->height})) return 1;
    const int64_t Lg = dstRect->left, Tg = dstRect->top;
    const int64_t xa = std::max(Lg, clip.left), xb = std::min(Lg + 16 * (int64_t)nx, clip.right);
    if (xb <= xa) return 1;

    BLTfinish f;
    BLTfinishFromDraw(&f, BLTcurDraw, toneAdd, colourKey);
    const bool same = ss == ds;
#ifdef MESH_X86
    // A pitch of whole pixels, and a surface whose pixel indexes fit 31 bits.
    const bool lanes =
        BLTsimdLevel() >= kSimdAVX2 && ss->pitch % 4 == 0 && (int64_t)ss->pitch * ss->height < (1ll << 31);
#endif
    const uint8_t* const spx = ss->pixels;
    const int64_t pitch = ss->pitch;
    auto nodeAt = [&](int64_t i, int64_t j) {
        int16_t v[2];
        std::memcpy(v, grid + 4 + 4 * (((int64_t)r0 + j) * cols + c0 + i), 4);
        return Point{X0 + 16 * i + v[0], Y0 + 16 * j + v[1]};
    };
    Point top[kMeshWarpMaxCells + 1], bottom[kMeshWarpMaxCells + 1], edge[kMeshWarpMaxCells + 1];
    uint32_t buf[16 * kMeshWarpMaxCells];
    bool valid[16 * kMeshWarpMaxCells];
    const int64_t i0 = (xa - Lg) / 16, i1 = (xb - Lg + 15) / 16;  // the cells the clip shows

    for (int64_t j = 0; j < ny; j++) {
        const int64_t rowTop = Tg + 16 * j;
        if (rowTop >= clip.bottom) break;
        if (rowTop + 16 <= clip.top) continue;
        for (int64_t i = i0; i <= i1; i++) {
            top[i] = nodeAt(i, j);
            bottom[i] = nodeAt(i, j + 1);
        }
        for (int64_t v = 0; v < 16; v++) {
            const int64_t y = rowTop + v;
            if (y >= clip.bottom) return 1;
            if (y < clip.top) continue;
            for (int64_t i = i0; i <= i1; i++)
                edge[i] = Point{top[i].x + BLTmeshStep(bottom[i].x - top[i].x, v),
                                top[i].y + BLTmeshStep(bottom[i].y - top[i].y, v)};
            // Samples of the visible part of the row; those outside the window keep
            // the destination.
            bool allValid = true;  // only when every cell went through the lanes
            for (int64_t i = i0; i < i1; i++) {
                const int64_t left = Lg + 16 * i;
                const int64_t u0 = std::max<int64_t>(0, xa - left), u1 = std::min<int64_t>(16, xb - left);
#ifdef MESH_X86
                if (lanes && !same && fitsLanes(edge[i], edge[i + 1])) {
                    // The lines this cell reads eight rows on are asked for now (hints).
                    const int64_t ry = edge[i].y + 8;
                    __builtin_prefetch((const void*)((uintptr_t)spx + (uintptr_t)(ry * pitch + edge[i].x * 4)));
                    __builtin_prefetch((const void*)((uintptr_t)spx + (uintptr_t)(ry * pitch + edge[i + 1].x * 4)));
                    allValid &= sampleLanes(buf + (left + u0 - xa), valid + (left + u0 - xa), (int32_t)edge[i].x,
                                            (int32_t)edge[i].y, (int32_t)(edge[i + 1].x - edge[i].x),
                                            (int32_t)(edge[i + 1].y - edge[i].y), (int32_t)u0, (int32_t)u1, win, spx,
                                            (int32_t)(pitch / 4));
                    continue;
                }
#endif
                allValid = false;
                Stepper sx(edge[i].x, edge[i + 1].x - edge[i].x, u0), sy(edge[i].y, edge[i + 1].y - edge[i].y, u0);
                // Each cell reads its own source row, so no hardware stream finds these lines:
                // the line this cell reads four rows on is asked for now (a hint, never a load).
                __builtin_prefetch((const void*)((uintptr_t)spx + (uintptr_t)((sy.pos + 4) * pitch + sx.pos * 4)));
                for (int64_t u = u0; u < u1; u++, sx.next(), sy.next()) {
                    const int64_t at = left + u - xa;
                    const bool in = sx.pos >= win.left && sx.pos < win.right && sy.pos >= win.top && sy.pos < win.bottom;
                    valid[at] = in;
                    if (!in) continue;
                    std::memcpy(&buf[at], spx + sy.pos * pitch + sx.pos * 4, 4);
                    if (same) {
                        // Onto itself: pixel by pixel, so that later samples see earlier writes.
                        uint32_t* dp = DXGLpixel(ds, (int32_t)(left + u), (int32_t)y);
                        *dp = BLTfinishPixel(f, buf[at], *dp);
                    }
                }
            }
            if (same) continue;
            uint32_t* drow = DXGLpixel(ds, 0, (int32_t)y);
            if (allValid) {
                BLTfinishRow(f, drow + xa, buf, (int32_t)(xb - xa));
                continue;
            }
            for (int64_t x = xa; x < xb;) {
                if (!valid[x - xa]) {
                    x++;
                    continue;
                }
                int64_t run = x;
                while (run < xb && valid[run - xa]) run++;
                BLTfinishRow(f, drow + x, buf + (x - xa), (int32_t)(run - x));
                x = run;
            }
        }
    }
    return 1;
}
