#include "effects/displace.h"
#include <algorithm>
#include <cstring>
#include "effects/efftable.h"
#include "effects/weigh.h"
#include "graphics/blt.h"

namespace {
// The index in masks and shifts: channel c keeps its top bits[c] bits, placed above the
// bits of the channels before it.
struct IndexForm {
    int32_t drop[3], place[3], bias[3];
    // Channel c's share of the index for its byte b. The bias is added in 16 bits, the
    // sum clamped to a byte.
    uint32_t term(int c, uint32_t b) const {
        const int32_t v = EFFsat((int16_t)(uint16_t)(b + (uint32_t)bias[c]));
        return ((uint32_t)v >> drop[c]) << place[c];
    }
    uint32_t at(uint32_t m) const {
        uint32_t idx = 0;
        for (int c = 0; c < 3; c++) idx += term(c, (m >> (8 * c)) & 0xFF);
        return idx;
    }
};
IndexForm formOf(const int32_t bits[3], const int32_t bias[3]) {
    IndexForm f;
    int32_t place = 0;
    for (int c = 0; c < 3; c++) {
        // Bits kept outside 0-8 are taken as the nearest of them (a shift by 8 - k with
        // k above 8 has no meaning).
        const int32_t k = std::clamp(bits[c], 0, 8);
        f.drop[c] = 8 - k;
        f.place[c] = place;
        f.bias[c] = (int16_t)(uint16_t)(uint32_t)bias[c];
        place += k;
    }
    return f;
}

// The same index as three byte tables, built once a call: each channel's share of the
// index depends on that channel's byte alone.
struct IndexTable {
    uint32_t part[3][256];
    explicit IndexTable(const IndexForm& f) {
        for (int c = 0; c < 3; c++)
            for (uint32_t b = 0; b < 256; b++) part[c][b] = f.term(c, b);
    }
    uint32_t at(uint32_t m) const {
        return part[0][m & 0xFF] + part[1][(m >> 8) & 0xFF] + part[2][(m >> 16) & 0xFF];
    }
};

struct Walk {
    const DXGLSurface *ss, *ms;
    DXGLSurface* ds;
    const uint8_t* table;
    int64_t records;
    IndexForm form;
    Rect64 clip;
    int64_t srcLeft, srcTop, dstLeft, dstTop;
    int64_t i0, i1, j0, j1;  // the columns and rows of the block that can be read
};

template <unsigned V>
void walk(const Walk& w, const BLTfinish& f) {
    constexpr bool keyed = (V & kFinKey) != 0, srcA = (V & kFinSrcAlpha) != 0, toned = (V & kFinTone) != 0;
    constexpr int blend = (V >> kFinBlendShift) & 3;
    const int32_t o1 = f.o + 1;
    const IndexTable index(w.form);
    for (int64_t j = w.j0; j < w.j1; j++) {
        const int32_t row = (int32_t)(w.srcTop + j);
        const uint32_t* sp = DXGLpixel(w.ss, 0, row);
        const uint32_t* mp = DXGLpixel(w.ms, 0, row);
        const int64_t y = w.dstTop + j;
        for (int64_t i = w.i0; i < w.i1; i++) {
            const int64_t col = w.srcLeft + i;
            const uint32_t idx = index.at(mp[col]);
            if (idx >= w.records) continue;
            const uint8_t* r = w.table + (size_t)idx * kDisplaceRecordBytes;
            const int32_t a = r[3];
            if (a == 0) continue;
            int16_t dxy[2];
            std::memcpy(dxy, r + 4, 4);
            const int64_t tx = w.dstLeft + i + dxy[0], ty = y + dxy[1];
            if (tx < w.clip.left || tx >= w.clip.right || ty < w.clip.top || ty >= w.clip.bottom) continue;
            uint32_t s = sp[col];
            if (keyed && s == f.key) continue;
            if (toned) s = EFFtone(f, s);
            // The record's alpha weighs the source in every blend, blend 0 included.
            int32_t k = a;
            if (srcA) k = std::max((int32_t)(s >> 24) * a - 1, 0) >> 8;
            k = std::max(k * o1 - 1, 0) >> 8;
            uint32_t* dp = DXGLpixel(w.ds, (int32_t)tx, (int32_t)ty);
            *dp = EFFweigh<blend>(s, *dp, k);
        }
    }
}
using WalkFn = void (*)(const Walk&, const BLTfinish&);
#define DSP_W4(b) walk<b>, walk<b + 1>, walk<b + 2>, walk<b + 3>
const WalkFn kWalks[kFinVariants] = {DSP_W4(0), DSP_W4(4), DSP_W4(8), DSP_W4(12), DSP_W4(16), DSP_W4(20), DSP_W4(24), DSP_W4(28)};
#undef DSP_W4
}  // namespace

uint32_t BLTdisplaceIndex(uint32_t mapPixel, const int32_t bits[3], const int32_t bias[3]) {
    return formOf(bits, bias).at(mapPixel);
}

int32_t BLTdisplace(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t*,
                    int32_t srcSurface, const Rectangle* srcRect, const Rectangle*, const int32_t*,
                    int32_t extSurface, int32_t, int32_t, const int32_t* extParams, const int32_t* toneAdd, int32_t,
                    uint32_t colourKey) {
    Walk w;
    w.ss = DXGLsurf(srcSurface);
    w.ds = DXGLsurf(dstSurface);
    w.ms = DXGLsurf(extSurface);
    if (!w.ss || !w.ds || !w.ms || !w.ss->pixels || !w.ds->pixels || !w.ms->pixels) return 0;
    if (!dstRect || !srcRect || !extParams) return 1;
    const int32_t* e = extParams;
    w.records = TBLcount(e[0], kDisplaceRecordBytes);
    if (w.records == 0) return 1;
    w.table = TBLat(e[0], 0, w.records * kDisplaceRecordBytes);
    w.form = formOf(e + 1, e + 4);
    w.srcLeft = srcRect->left;
    w.srcTop = srcRect->top;
    w.dstLeft = dstRect->left;
    w.dstTop = dstRect->top;
    w.clip = clipRect ? RECTwiden(*clipRect) : Rect64{0, 0, w.ds->width, w.ds->height};
    if (!RECTclipPair(nullptr, &w.clip, Rect64{0, 0, w.ds->width, w.ds->height})) return 1;
    // The walk visits only the pixels that lie inside both the source and the map
    // surface (the original read the whole source rectangle from both, unchecked).
    const int64_t width = std::min(w.ss->width, w.ms->width), height = std::min(w.ss->height, w.ms->height);
    w.i0 = std::max<int64_t>(0, -w.srcLeft);
    w.i1 = std::min<int64_t>((int64_t)srcRect->right - srcRect->left, width - w.srcLeft);
    w.j0 = std::max<int64_t>(0, -w.srcTop);
    w.j1 = std::min<int64_t>((int64_t)srcRect->bottom - srcRect->top, height - w.srcTop);
    if (w.i1 <= w.i0 || w.j1 <= w.j0) return 1;
    BLTfinish f;
    BLTfinishFromDraw(&f, BLTcurDraw, toneAdd, colourKey);
    kWalks[f.variant & (kFinVariants - 1)](w, f);
    return 1;
}
