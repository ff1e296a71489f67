// The pieces of the per-pixel finish for the kernels whose factor is not the finish's
// own (the blur's unreduced alpha, the displacement's record weight): the tone step and
// the weighted blend of one pixel, in the finish's arithmetic, with the factor given.
#pragma once
#include <cstdint>
#include "graphics/finish.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline int32_t EFFsat(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// The tone step of the finish: B, G, R scaled by (tone + 1) / 2 over 128, then each
// channel plus its addend, saturated.
inline uint32_t EFFtone(const BLTfinish& f, uint32_t s) {
#if defined(__SSE2__)
    // One pixel in four 16-bit lanes; the pack's unsigned saturation is the clamp.
    const __m128i v = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)s), _mm_setzero_si128());
    const __m128i m = _mm_srli_epi16(_mm_mullo_epi16(v, _mm_set_epi16(0, 0, 0, 0, 128, (short)f.kt, (short)f.kt, (short)f.kt)), 7);
    const __m128i a = _mm_adds_epi16(m, _mm_set_epi16(0, 0, 0, 0, f.add[3], f.add[2], f.add[1], f.add[0]));
    return (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(a, a));
#else
    uint32_t r = 0;
    for (int c = 0; c < 3; c++) r |= (uint32_t)EFFsat(((int32_t)((s >> (8 * c)) & 0xFF) * f.kt >> 7) + f.add[c]) << (8 * c);
    return r | (uint32_t)EFFsat((int32_t)(s >> 24) + f.add[3]) << 24;
#endif
}

// Blend (0 or 1 mix, 2 add, 3 subtract) of s over d with the factor k (0-255): the
// channel scaling S(c, k) = c * ((k + 1) / 2) / 128 gives 0 at k = 0 and c at 255.
template <int Blend>
inline uint32_t EFFweigh(uint32_t s, uint32_t d, int32_t k) {
    const int32_t ks = (k + 1) >> 1, kd = (256 - k) >> 1;
#if defined(__SSE2__)
    const __m128i z = _mm_setzero_si128();
    const __m128i vs = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)s), z), vd = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)d), z);
    const __m128i w = _mm_srli_epi16(_mm_mullo_epi16(vs, _mm_set1_epi16((short)ks)), 7);
    __m128i r;
    if constexpr (Blend <= 1) r = _mm_add_epi16(w, _mm_srli_epi16(_mm_mullo_epi16(vd, _mm_set1_epi16((short)kd)), 7));
    else if constexpr (Blend == 2) r = _mm_add_epi16(vd, w);
    else r = _mm_sub_epi16(vd, w);
    return (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(r, r));
#else
    uint32_t r = 0;
    for (int c = 0; c < 32; c += 8) {
        const int32_t sc = (int32_t)((s >> c) & 0xFF), dc = (int32_t)((d >> c) & 0xFF), w = (sc * ks) >> 7;
        const int32_t v = Blend <= 1 ? w + ((dc * kd) >> 7) : Blend == 2 ? dc + w : dc - w;
        r |= (uint32_t)EFFsat(v) << c;
    }
    return r;
#endif
}

// The blend mode of a prepared finish (0 plain, 1 alpha, 2 add, 3 subtract).
inline int32_t EFFblendOf(const BLTfinish& f) { return (int32_t)((f.variant >> kFinBlendShift) & 3); }
