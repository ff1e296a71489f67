#include "effects/maskrange.h"
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include "effects/mask.h"
#include "graphics/blt.h"

void BLTmaskValues(const uint32_t* mask, const int16_t w[4], uint8_t* out, int64_t n) {
    int64_t i = 0;
#ifdef __SSE2__
    // Lanes B, G, R, A of two pixels: the products, then per pixel (B + G), + R, + C,
    // each add saturating, the sum clamped to 0..255 by the pack.
    const __m128i wv = _mm_setr_epi16(w[0], w[1], w[2], 0, w[0], w[1], w[2], 0), cv = _mm_set1_epi16(w[3]);
    const __m128i z = _mm_setzero_si128(), low = _mm_set1_epi32(0xFF);
    auto sums = [&](__m128i px) {
        const __m128i p = _mm_mullo_epi16(px, wv);
        const __m128i g = _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, 0xFD), 0xFD);  // lane 1 to lane 0
        const __m128i r = _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, 0xFE), 0xFE);  // lane 2 to lane 0
        return _mm_adds_epi16(_mm_adds_epi16(_mm_adds_epi16(p, g), r), cv);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i px = _mm_loadu_si128((const __m128i*)(mask + i));
        __m128i v = _mm_packus_epi16(sums(_mm_unpacklo_epi8(px, z)), sums(_mm_unpackhi_epi8(px, z)));
        v = _mm_and_si128(v, low);  // bytes 0, 4, 8 and 12 hold the four values
        v = _mm_packs_epi32(v, v);
        v = _mm_packus_epi16(v, v);
        const int32_t four = _mm_cvtsi128_si32(v);
        std::memcpy(out + i, &four, 4);
    }
#endif
    for (; i < n; i++) out[i] = (uint8_t)BLTmaskValue(mask[i], w);
}

namespace {
int32_t prm(const int32_t* p, int32_t i) { return p ? p[i] : 0; }

// The frame of BLTdraw with a mask: source and destination clipped as BLTdraw clips them,
// then to the source pixels whose mask pixel, at (ox + sx - Ls, oy + sy - Ts), lies in
// the mask surface (the mask's coordinates computed in 64 bits), walked by BLTmaskRows.
template <class Piece>
int32_t maskWalk(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, int32_t srcSurface,
                 const Rectangle* srcRect, const Rectangle* srcBounds, int32_t maskSurface, const int32_t* extParams,
                 int64_t ox, int64_t oy, Piece piece) {
    BLTframeRec fr;
    int32_t result;
    if (!BLTframe(dstSurface, dstRect, clipRect, srcSurface, srcRect, srcBounds, &fr, &result)) return result;
    const DXGLSurface* ms = DXGLsurf(maskSurface);
    if (!ms || !ms->pixels) return 0;
    Rect64 S = fr.src, D = fr.dst;
    const int64_t ls = srcRect->left - ox, ts = srcRect->top - oy;
    if (!RECTclipPair(&D, &S, Rect64{ls, ts, ls + ms->width, ts + ms->height})) return 1;

    int16_t w[4];
    for (int i = 0; i < 4; i++) w[i] = (int16_t)(uint16_t)(uint32_t)prm(extParams, i);
    BLTmaskRows(fr.ss, fr.ds, ms, S, D, ls, ts, w, piece);
    return 1;
}
}  // namespace

int32_t BLTmaskRange(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t*,
                     int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds, const int32_t*,
                     int32_t extSurface, int32_t, int32_t, const int32_t* extParams, const int32_t* toneAdd, int32_t,
                     uint32_t colourKey) {
    // Which mask values draw, once per call.
    const int32_t lo = prm(extParams, 4), hi = prm(extParams, 5), threshold = prm(extParams, 6);
    bool gate[256];
    for (int32_t m = 0; m < 256; m++) gate[m] = (lo <= m && m < hi) || m >= threshold;
    BLTfinish f;
    BLTfinishFromDraw(&f, BLTcurDraw, toneAdd, colourKey);
    const int64_t ox = srcRect ? srcRect->left : 0, oy = srcRect ? srcRect->top : 0;
    return maskWalk(dstSurface, dstRect, clipRect, srcSurface, srcRect, srcBounds, extSurface, extParams, ox, oy,
                    [&](uint32_t* dst, const uint32_t* src, const uint8_t* mv, int32_t n) {
                        // Each run of drawn pixels gets the common finish unchanged.
                        for (int32_t i = 0; i < n;) {
                            if (!gate[mv[i]]) {
                                i++;
                                continue;
                            }
                            int32_t e = i + 1;
                            while (e < n && gate[mv[e]]) e++;
                            BLTfinishRow(f, dst + i, src + i, e - i);
                            i = e;
                        }
                    });
}

int32_t BLTmaskAlphaAt(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t*,
                       int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds, const int32_t*,
                       int32_t extSurface, int32_t, int32_t, const int32_t* extParams, const int32_t* toneAdd,
                       int32_t, uint32_t colourKey) {
    BLTfinish f;
    BLTfinishFromDraw(&f, BLTcurDraw, toneAdd, colourKey);
    return maskWalk(dstSurface, dstRect, clipRect, srcSurface, srcRect, srcBounds, extSurface, extParams,
                    prm(extParams, 4), prm(extParams, 5),
                    [&](uint32_t* dst, const uint32_t* src, const uint8_t* mv, int32_t n) {
                        BLTfinishRowMask(f, dst, src, mv, n);
                    });
}
