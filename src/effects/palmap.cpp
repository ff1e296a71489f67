/*
 * Draws a cell by turning each source pixel into a table index and compositing the colour found
 * there onto the destination. BLTframe settles surfaces and rectangles first and can end the call;
 * the table and the weights are then prepared once for all rows. Rows take a masked copy when the
 * destination has no influence, otherwise a blend, four pixels at a time where SSE2 is present.
 * The scalar blend finishes what the vector loop leaves, so the two must agree bit for bit.
 */
#include "effects/palmap.h"
#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include "base/checked.h"
#include "effects/efftable.h"
#include "graphics/blt.h"

namespace {
// A weight halved on its low 16 bits, rounding toward minus infinity, as the
// compositor's weights are used in 16-bit lanes.
int32_t halfWeight(const int32_t* w, int i, int32_t preset) {
    const int32_t v = w ? w[i] : preset;
    // 255 becomes 128, so a full weight followed by the shift by 7 returns the channel unchanged:
    // 255 * 128 = 32640 still fits a signed 16-bit lane.
    return (int16_t)(uint16_t)((uint32_t)v + 1u) >> 1;
}
inline uint32_t sat(int32_t v) { return (uint32_t)(v < 0 ? 0 : v > 255 ? 255 : v); }
}  // namespace

int32_t BLTpalette(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t* dstWeights,
                   int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds,
                   const int32_t* srcWeights, int32_t, int32_t, int32_t, const int32_t* extParams,
                   const int32_t* toneAdd, int32_t, uint32_t colourKey) {
    BLTframeRec fr;
    int32_t result;
    if (!BLTframe(dstSurface, dstRect, clipRect, srcSurface, srcRect, srcBounds, &fr, &result)) return result;
    const DXGLSurface *ss = fr.ss, *ds = fr.ds;
    const Rect64 S = fr.src, D = fr.dst;

    // Mended: a slot outside 0-31 or without a table draws nothing, and n is clamped to
    // the entries the table holds (the original indexed past the table).
    const int32_t slot = extParams ? extParams[0] : -1, shift = extParams ? extParams[3] & 31 : 0;
    const uint32_t mask = extParams ? (uint32_t)extParams[2] : 0, offset = extParams ? (uint32_t)extParams[4] : 0;
    const int64_t n = std::min<int64_t>(extParams ? extParams[1] : 0, TBLcount(slot, 4));
    // Missing parameters end here too, since they give n = 0.
    if (n <= 0) return 1;
    const uint8_t* table = TBLat(slot, 0, 4 * n);
    if (!table) return 1;

    int32_t ws[4], wd[4], add[4];
    for (int i = 0; i < 4; i++) {
        ws[i] = halfWeight(srcWeights, i, i < 3 ? 255 : 0);
        wd[i] = halfWeight(dstWeights, i, 0);
        add[i] = toneAdd ? (int16_t)(uint16_t)(uint32_t)toneAdd[i] : 0;
    }
    // An ordinary cell (weights 255, 255, 255, 0 over 0, no tone) writes the table
    // colour with an alpha byte of 0: one mask per pixel.
    bool plain = true;
    uint32_t keep = 0;
    for (int i = 0; i < 4; i++) {
        // A weight of 128 keeps a channel and 0 clears it, so a mask can replace the arithmetic;
        // weights 128, 128, 128, 0 give keep = 0x00FFFFFF.
        plain = plain && wd[i] == 0 && add[i] == 0 && (ws[i] == 0 || ws[i] == 128);
        if (ws[i] == 128) keep |= 0xFFu << (8 * i);
    }
    const int64_t w = S.right - S.left, h = S.bottom - S.top;
    auto entry = [&](uint32_t p) {
        // The sum wraps as unsigned and is then read as signed, so a negative offset works. Mask
        // 0xFF00, shift 8 and offset 16 turn pixel 0x00123456 into 0x34 + 16 = 68. An index past
        // either end takes the nearest entry.
        const int32_t i = (int32_t)(((p & mask) >> shift) + offset);
        return RDu32(table + 4 * (i < 0 ? 0 : i >= n ? n - 1 : i));
    };
    // One channel as a 16-bit lane computes it: the products keep their low 16 bits.
    auto blend = [&](uint32_t c, uint32_t d) {
        uint32_t out = 0;
        for (int k = 0; k < 4; k++) {
            const int32_t cv = (int32_t)((c >> (8 * k)) & 0xFF), dv = (int32_t)((d >> (8 * k)) & 0xFF);
            // Each product is shifted before the sum, as in the vector code. With both weights 64,
            // c = 200 and d = 100 give 100 + 50, plus the tone.
            out |= sat(((int16_t)(cv * ws[k]) >> 7) + ((int16_t)(dv * wd[k]) >> 7) + add[k]) << (8 * k);
        }
        return out;
    };
#ifdef __SSE2__
    // The intrinsic takes the highest lane first, so ws[0] lands in lanes 0 and 4, the lowest byte
    // of each of two pixels.
    const __m128i wsv = _mm_set_epi16((int16_t)ws[3], (int16_t)ws[2], (int16_t)ws[1], (int16_t)ws[0], (int16_t)ws[3],
                                      (int16_t)ws[2], (int16_t)ws[1], (int16_t)ws[0]);
    const __m128i wdv = _mm_set_epi16((int16_t)wd[3], (int16_t)wd[2], (int16_t)wd[1], (int16_t)wd[0], (int16_t)wd[3],
                                      (int16_t)wd[2], (int16_t)wd[1], (int16_t)wd[0]);
    const __m128i addv = _mm_set_epi16((int16_t)add[3], (int16_t)add[2], (int16_t)add[1], (int16_t)add[0],
                                       (int16_t)add[3], (int16_t)add[2], (int16_t)add[1], (int16_t)add[0]);
    const __m128i keyv = _mm_set1_epi32((int32_t)colourKey), z = _mm_setzero_si128();
    auto lanes = [&](__m128i c, __m128i d) {
        const __m128i a = _mm_srai_epi16(_mm_mullo_epi16(c, wsv), 7), b = _mm_srai_epi16(_mm_mullo_epi16(d, wdv), 7);
        // Saturation here cannot part from the scalar result: a sum that hits the 16-bit limit is
        // clamped to 0 or 255 anyway.
        return _mm_adds_epi16(_mm_adds_epi16(a, b), addv);
    };
#endif
    for (int64_t y = 0; y < h; y++) {
        const uint32_t* sp = DXGLpixel(ss, (int32_t)S.left, (int32_t)(S.top + y));
        uint32_t* dp = DXGLpixel(ds, (int32_t)D.left, (int32_t)(D.top + y));
        int64_t x = 0;
        if (plain) {
            for (; x < w; x++) {
                const uint32_t c = entry(sp[x]);
                // The key is tested against the whole table colour, alpha byte included, before
                // the mask is applied.
                if (c != colourKey) dp[x] = c & keep;
            }
            continue;
        }
#ifdef __SSE2__
        for (; x + 4 <= w; x += 4) {
            const __m128i c = _mm_set_epi32((int32_t)entry(sp[x + 3]), (int32_t)entry(sp[x + 2]),
                                            (int32_t)entry(sp[x + 1]), (int32_t)entry(sp[x]));
            const __m128i d = _mm_loadu_si128((const __m128i*)(dp + x));
            const __m128i r = _mm_packus_epi16(lanes(_mm_unpacklo_epi8(c, z), _mm_unpacklo_epi8(d, z)),
                                               lanes(_mm_unpackhi_epi8(c, z), _mm_unpackhi_epi8(d, z)));
            // Keyed pixels get their loaded destination value back, because the store covers all
            // four.
            const __m128i keyed = _mm_cmpeq_epi32(c, keyv);
            _mm_storeu_si128((__m128i*)(dp + x), _mm_or_si128(_mm_and_si128(keyed, d), _mm_andnot_si128(keyed, r)));
        }
#endif
        // Takes the last 0 to 3 pixels after the vector loop, or the whole row without SSE2.
        for (; x < w; x++) {
            const uint32_t c = entry(sp[x]);
            if (c != colourKey) dp[x] = blend(c, dp[x]);
        }
    }
    return 1;
}
