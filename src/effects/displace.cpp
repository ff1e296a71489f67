#include "effects/displace.h"
#include <algorithm>
#include <cstring>
#include "effects/efftable.h"
#include "effects/weigh.h"
#include "graphics/blt.h"
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define DSP_X86 1
#endif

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

#ifdef DSP_X86
// What the eight-pixel form reads, prepared once a call.
struct Lanes {
    const uint8_t* table;
    int64_t records, dstLeft;
    Rect64 clip;
    uint8_t* dpx;
    int64_t dpitch;
    int32_t drop[3], place[3], bias[3];
    const uint8_t* byOpacity;
};

struct LaneConsts {
    __m256i kt, add, o1, a, k;
};
// Four pixels of source and destination in 16-bit lanes: tone, factor and blend, as
// EFFtone and EFFweigh do them.
template <unsigned V>
__attribute__((target("avx2"))) inline __m256i layHalf(const LaneConsts& c, __m256i s16, __m256i d16) {
    constexpr bool srcA = (V & kFinSrcAlpha) != 0, toned = (V & kFinTone) != 0;
    constexpr int blend = (V >> kFinBlendShift) & 3;
    const __m256i one = _mm256_set1_epi16(1), c256 = _mm256_set1_epi16(256);
    if constexpr (toned)
        s16 = _mm256_min_epi16(
            _mm256_max_epi16(_mm256_adds_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(s16, c.kt), 7), c.add),
                             _mm256_setzero_si256()),
            _mm256_set1_epi16(255));
    __m256i k = c.k;
    if constexpr (srcA) {
        const __m256i A = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, 0xFF), 0xFF);
        const __m256i a2 = _mm256_srli_epi16(_mm256_subs_epu16(_mm256_mullo_epi16(A, c.a), one), 8);
        k = _mm256_srli_epi16(_mm256_subs_epu16(_mm256_mullo_epi16(a2, c.o1), one), 8);
    }
    const __m256i w = _mm256_srli_epi16(_mm256_mullo_epi16(s16, _mm256_srli_epi16(_mm256_add_epi16(k, one), 1)), 7);
    if constexpr (blend <= 1)
        return _mm256_add_epi16(
            w, _mm256_srli_epi16(_mm256_mullo_epi16(d16, _mm256_srli_epi16(_mm256_sub_epi16(c256, k), 1)), 7));
    else if constexpr (blend == 2)
        return _mm256_add_epi16(d16, w);
    else
        return _mm256_sub_epi16(d16, w);
}

// Eight source pixels of a row from column col, when their map pixels all give one
// record and the record moves them onto eight pixels inside the clip (or drops them all):
// those are eight different pixels, so they are read and written together, with the
// arithmetic of the pixel at a time form lane by lane. False, with nothing done, when the
// eight do not go together.
template <unsigned V>
__attribute__((target("avx2"))) bool layEight(const Lanes& L, const BLTfinish& f, const uint32_t* sp,
                                              const uint32_t* mp, int64_t col, int64_t i, int64_t y) {
    constexpr bool keyed = (V & kFinKey) != 0;
    const __m256i m = _mm256_loadu_si256((const __m256i*)(mp + col));
    const __m256i byte = _mm256_set1_epi32(0xFF), z = _mm256_setzero_si256();
    __m256i idx = z;
    for (int c = 0; c < 3; c++) {
        __m256i v = _mm256_add_epi32(_mm256_and_si256(_mm256_srli_epi32(m, 8 * c), byte), _mm256_set1_epi32(L.bias[c]));
        v = _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16);  // the sum in 16 bits
        v = _mm256_min_epi32(_mm256_max_epi32(v, z), byte);
        v = _mm256_sll_epi32(_mm256_srl_epi32(v, _mm_cvtsi32_si128(L.drop[c])), _mm_cvtsi32_si128(L.place[c]));
        idx = _mm256_add_epi32(idx, v);
    }
    const uint32_t first = (uint32_t)_mm256_cvtsi256_si32(idx);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(idx, _mm256_set1_epi32((int32_t)first))) != -1) return false;
    if (first >= L.records) return true;
    const uint8_t* r = L.table + (size_t)first * kDisplaceRecordBytes;
    const int32_t a = r[3];
    if (a == 0) return true;
    int16_t dxy[2];
    std::memcpy(dxy, r + 4, 4);
    const int64_t tx = L.dstLeft + i + dxy[0], ty = y + dxy[1];
    if (ty < L.clip.top || ty >= L.clip.bottom) return true;
    if (tx < L.clip.left || tx + 8 > L.clip.right) return tx + 8 <= L.clip.left || tx >= L.clip.right;
    uint32_t* at = reinterpret_cast<uint32_t*>(L.dpx + ty * L.dpitch) + tx;
    const __m256i sv = _mm256_loadu_si256((const __m256i*)(sp + col)), dv = _mm256_loadu_si256((const __m256i*)at);
    const short t = (short)f.kt;
    const __m256i kt = _mm256_setr_epi16(t, t, t, 128, t, t, t, 128, t, t, t, 128, t, t, t, 128);
    const __m256i add =
        _mm256_setr_epi16(f.add[0], f.add[1], f.add[2], f.add[3], f.add[0], f.add[1], f.add[2], f.add[3], f.add[0],
                          f.add[1], f.add[2], f.add[3], f.add[0], f.add[1], f.add[2], f.add[3]);
    const __m256i o1 = _mm256_set1_epi16((short)(f.o + 1)), av = _mm256_set1_epi16((short)a);
    const __m256i kConst = _mm256_set1_epi16(L.byOpacity[a]);
    const LaneConsts c{kt, add, o1, av, kConst};
    __m256i res = _mm256_packus_epi16(layHalf<V>(c, _mm256_unpacklo_epi8(sv, z), _mm256_unpacklo_epi8(dv, z)),
                                      layHalf<V>(c, _mm256_unpackhi_epi8(sv, z), _mm256_unpackhi_epi8(dv, z)));
    if constexpr (keyed) res = _mm256_blendv_epi8(res, dv, _mm256_cmpeq_epi32(sv, _mm256_set1_epi32((int32_t)f.key)));
    _mm256_storeu_si256((__m256i*)at, res);
    return true;
}
#endif

template <unsigned V>
void walk(const Walk& w, const BLTfinish& f) {
    constexpr bool keyed = (V & kFinKey) != 0, srcA = (V & kFinSrcAlpha) != 0, toned = (V & kFinTone) != 0;
    constexpr int blend = (V >> kFinBlendShift) & 3;
    const IndexTable index(w.form);
    // The factor's last step, by the weight before it: times the opacity, less 1, over 256.
    uint8_t byOpacity[256];
    for (int32_t a = 0; a < 256; a++) byOpacity[a] = (uint8_t)(std::max(a * (f.o + 1) - 1, 0) >> 8);
    // Read once: the stores below could otherwise be taken to change them.
    const uint8_t* const table = w.table;
    const int64_t records = w.records, dstLeft = w.dstLeft;
    const int64_t cl = w.clip.left, cr = w.clip.right, ct = w.clip.top, cb = w.clip.bottom;
    uint8_t* const dpx = w.ds->pixels;
    const int64_t dpitch = w.ds->pitch;
    const uint32_t key = f.key;
#ifdef DSP_X86
    // Eight pixels at once where the processor has AVX2 and neither the source nor the
    // map is the destination (then each pixel must see the ones laid before it).
    const bool wide = BLTsimdLevel() >= kSimdAVX2 && w.ss != w.ds && w.ms != w.ds;
    const Lanes L{table,
                  records,
                  dstLeft,
                  w.clip,
                  dpx,
                  dpitch,
                  {w.form.drop[0], w.form.drop[1], w.form.drop[2]},
                  {w.form.place[0], w.form.place[1], w.form.place[2]},
                  {w.form.bias[0], w.form.bias[1], w.form.bias[2]},
                  byOpacity};
#endif
    for (int64_t j = w.j0; j < w.j1; j++) {
        const int32_t row = (int32_t)(w.srcTop + j);
        const uint32_t* sp = DXGLpixel(w.ss, 0, row);
        const uint32_t* mp = DXGLpixel(w.ms, 0, row);
        const int64_t y = w.dstTop + j;
        for (int64_t i = w.i0; i < w.i1; i++) {
            const int64_t col = w.srcLeft + i;
#ifdef DSP_X86
            if (wide && i + 8 <= w.i1 && layEight<V>(L, f, sp, mp, col, i, y)) {
                i += 7;
                continue;
            }
#endif
            const uint32_t idx = index.at(mp[col]);
            if (idx >= records) continue;
            const uint8_t* r = table + (size_t)idx * kDisplaceRecordBytes;
            const int32_t a = r[3];
            if (a == 0) continue;
            int16_t dxy[2];
            std::memcpy(dxy, r + 4, 4);
            const int64_t tx = dstLeft + i + dxy[0], ty = y + dxy[1];
            if (tx < cl || tx >= cr || ty < ct || ty >= cb) continue;
            uint32_t s = sp[col];
            if (keyed && s == key) continue;
            if (toned) s = EFFtone(f, s);
            // The record's alpha weighs the source in every blend, blend 0 included.
            int32_t k = a;
            if (srcA) k = std::max((int32_t)(s >> 24) * a - 1, 0) >> 8;
            k = byOpacity[k];
            uint32_t* dp = reinterpret_cast<uint32_t*>(dpx + ty * dpitch) + tx;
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
