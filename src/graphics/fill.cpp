#include "graphics/fill.h"
#include <algorithm>

#include "graphics/blt.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HALVE_X86 1
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

int32_t SmoothOff;
int32_t SmoothOffSetting;

namespace {
inline int32_t clampByte(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// One output pixel from its 2 x 2 block (r0, r1 at the block's left column): the pixels
// that are not the key, alpha forced to 255, and the destination in place of each one
// that is; a block of keys thus gives the destination itself.
inline uint32_t halvePixel(const uint32_t* r0, const uint32_t* r1, uint32_t d, uint32_t key) {
    const uint32_t px[4] = {r0[0] | 0xFF000000u, r0[1] | 0xFF000000u, r1[0] | 0xFF000000u, r1[1] | 0xFF000000u};
    // Two 16-bit lanes per word: blue and red, green and alpha.
    uint32_t rb = 0, ag = 0;
    for (uint32_t q : px) {
        if (q == key) q = d;
        rb += q & 0x00FF00FFu;
        ag += (q >> 8) & 0x00FF00FFu;
    }
    return ((rb >> 2) & 0x00FF00FFu) | (((ag >> 2) & 0x00FF00FFu) << 8);
}

#ifdef HALVE_X86
// The source pixels p, alpha forced to 255, with dd in place of each that is the key.
__attribute__((target("avx2"))) inline __m256i halveTake(const uint32_t* p, __m256i dd, __m256i keyv) {
    const __m256i q = _mm256_or_si256(_mm256_loadu_si256((const __m256i*)p), _mm256_set1_epi32((int32_t)0xFF000000u));
    return _mm256_blendv_epi8(q, dd, _mm256_cmpeq_epi32(q, keyv));
}
// The lanes picked by mask (0x00FF00FF: blue and red, after a shift of 8 green and alpha)
// of four vectors, summed over rows x and y and then over pairs of columns, in order.
template <int Shift>
__attribute__((target("avx2"))) inline __m256i halveSums(__m256i x0, __m256i x1, __m256i y0, __m256i y1) {
    const __m256i lo8 = _mm256_set1_epi32(0x00FF00FF);
    const __m256i v = _mm256_add_epi32(_mm256_and_si256(_mm256_srli_epi32(x0, Shift), lo8),
                                       _mm256_and_si256(_mm256_srli_epi32(y0, Shift), lo8));
    const __m256i w = _mm256_add_epi32(_mm256_and_si256(_mm256_srli_epi32(x1, Shift), lo8),
                                       _mm256_and_si256(_mm256_srli_epi32(y1, Shift), lo8));
    return _mm256_permute4x64_epi64(_mm256_hadd_epi32(v, w), 0xD8);
}
// Eight output pixels a pass, the same sums in the same lanes: each source pixel that is
// the key takes its output pixel's destination, the rows are added, then the columns in
// pairs. Returns how many pixels it did (a multiple of 8).
__attribute__((target("avx2"))) int64_t halveRowX(uint32_t* out, const uint32_t* r0, const uint32_t* r1, int64_t n,
                                                  uint32_t key) {
    const __m256i keyv = _mm256_set1_epi32((int32_t)key), lo8 = _mm256_set1_epi32(0x00FF00FF);
    const __m256i first = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3), second = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i d = _mm256_loadu_si256((const __m256i*)(out + i));
        const __m256i d0 = _mm256_permutevar8x32_epi32(d, first), d1 = _mm256_permutevar8x32_epi32(d, second);
        const __m256i a0 = halveTake(r0 + 2 * i, d0, keyv), a1 = halveTake(r0 + 2 * i + 8, d1, keyv);
        const __m256i b0 = halveTake(r1 + 2 * i, d0, keyv), b1 = halveTake(r1 + 2 * i + 8, d1, keyv);
        const __m256i rb = halveSums<0>(a0, a1, b0, b1), ag = halveSums<8>(a0, a1, b0, b1);
        const __m256i r = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(rb, 2), lo8),
                                          _mm256_slli_epi32(_mm256_and_si256(_mm256_srli_epi32(ag, 2), lo8), 8));
        _mm256_storeu_si256((__m256i*)(out + i), r);
    }
    return i;
}
#endif
// The channel scaling of the common finish.
inline int32_t scale(int32_t c, int32_t k) { return k == 0 ? 0 : k == 255 ? c : (c * ((k + 1) >> 1)) >> 7; }
}  // namespace

int32_t BLTfill(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t*, int32_t,
                const Rectangle* srcRect, const Rectangle*, const int32_t*, int32_t, int32_t, int32_t,
                const int32_t* extParams, const int32_t* toneAdd, int32_t, uint32_t) {
    if (!dstRect || !srcRect) return 0;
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
    if (b < 1 || b > 3) {
        b = 0;
        o = 255;
    }
    const uint32_t colour = extParams ? (uint32_t)extParams[0] : 0;
    int32_t c[4];
    for (int i = 0; i < 4; i++) c[i] = (int32_t)((colour >> (8 * i)) & 0xFF);
    if (t < 255) {
        const int32_t h = (t + 1) >> 1;
        for (int i = 0; i < 3; i++) c[i] = clampByte(((c[i] * h) >> 7) + (toneAdd ? toneAdd[i] : 0));
        c[3] = clampByte(c[3] + (toneAdd ? toneAdd[3] : 0));
    }
    // The colour's own alpha always acts, scaled by the opacity for the blends.
    const int32_t k = (c[3] * (o + 1)) >> 8;
    if (k == 0) return 1;
    int32_t sc[4];
    for (int i = 0; i < 4; i++) sc[i] = scale(c[i], k);
    // With k at least 1, the destination's share S(d, 255 - k) is d * ((256 - k) / 2) / 128.
    const int16_t kd = (int16_t)((256 - k) >> 1);
    for (int64_t y = O.top; y < O.bottom; y++) {
        uint32_t* row = DXGLpixel(d, 0, (int32_t)y);
        int64_t x = O.left;
#if defined(__SSE2__)
        // Four pixels a pass in 16-bit lanes; the pack's unsigned saturation is the clamp.
        const __m128i z = _mm_setzero_si128(), kdv = _mm_set1_epi16(kd);
        const __m128i scv = _mm_set_epi16((int16_t)sc[3], (int16_t)sc[2], (int16_t)sc[1], (int16_t)sc[0],
                                          (int16_t)sc[3], (int16_t)sc[2], (int16_t)sc[1], (int16_t)sc[0]);
        auto mix = [&](__m128i dv) {
            if (b <= 1) return _mm_add_epi16(scv, _mm_srli_epi16(_mm_mullo_epi16(dv, kdv), 7));
            return b == 2 ? _mm_add_epi16(dv, scv) : _mm_sub_epi16(dv, scv);
        };
        for (; x + 4 <= O.right; x += 4) {
            const __m128i p = _mm_loadu_si128((const __m128i*)(row + x));
            _mm_storeu_si128((__m128i*)(row + x),
                             _mm_packus_epi16(mix(_mm_unpacklo_epi8(p, z)), mix(_mm_unpackhi_epi8(p, z))));
        }
#endif
        for (; x < O.right; x++) {
            const uint32_t p = row[x];
            uint32_t out = 0;
            for (int i = 0; i < 4; i++) {
                const int32_t dv = (int32_t)((p >> (8 * i)) & 0xFF);
                int32_t v;
                if (b <= 1)
                    v = sc[i] + ((dv * kd) >> 7);
                else if (b == 2)
                    v = dv + sc[i];
                else
                    v = dv - sc[i];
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
    const int64_t halfW = ((int64_t)srcRect->right - srcRect->left) / 2;
    const int64_t halfH = ((int64_t)srcRect->bottom - srcRect->top) / 2;
    Rect64 O{dstRect->left, dstRect->top, dstRect->left + halfW, dstRect->top + halfH};
    if (SmoothOff != 0) {
        const Rectangle out = RECTnarrow(O);
        const Rectangle quarter{srcRect->left, srcRect->top, (int32_t)(srcRect->left + halfW),
                                (int32_t)(srcRect->top + halfH)};
        return BLTdraw(dstSurface, &out, clipRect, dstWeights, srcSurface, &quarter, srcBounds, srcWeights, extSurface,
                       reserved10, reserved11, extParams, toneAdd, reserved14, colourKey);
    }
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
    // The output columns whose blocks lie wholly inside the source.
    const int64_t i0 = std::clamp<int64_t>((-sx0 + 1) / 2, 0, n),
                  i1 = std::clamp<int64_t>((s->width - 1 - sx0 + 1) / 2, i0, n);
#ifdef HALVE_X86
    // Eight output pixels at once, unless the source is the destination (then each output
    // pixel must see the ones written before it).
    const bool wide = BLTsimdLevel() >= kSimdAVX2 && s != d;
#endif
    for (int64_t j = 0; j < O.bottom - O.top; j++) {
        const int64_t sy = sy0 + 2 * j;
        if (sy < 0 || sy + 1 >= s->height) continue;
        if (i1 <= i0) continue;
        // The first block of each row, and the first output pixel.
        const uint32_t* r0 = (const uint32_t*)(s->pixels + sy * s->pitch) + (sx0 + 2 * i0);
        const uint32_t* r1 = (const uint32_t*)(s->pixels + (sy + 1) * s->pitch) + (sx0 + 2 * i0);
        uint32_t* out = DXGLpixel(d, (int32_t)(O.left + i0), (int32_t)(O.top + j));
        const int64_t m = i1 - i0;
        int64_t i = 0;
#ifdef HALVE_X86
        if (wide) i = halveRowX(out, r0, r1, m, colourKey);
#endif
        for (; i < m; i++) out[i] = halvePixel(r0 + 2 * i, r1 + 2 * i, out[i], colourKey);
    }
    return 1;
}
