/*
 * Turns source pixels into finished destination pixels: colour key, tone, source alpha, opacity
 * and one of four blends, optionally scaled by a mask. BLTfinishPrepare must run first; it reduces
 * a draw's settings to a few factors and a variant number whose bits say which steps apply. That
 * number indexes a table of row functions, each compiled for one combination, so the pixel loops
 * do not test the settings again. A scalar table and, on x86, an SSE2 and an AVX2 table exist; the
 * shared level and table pointers select one on the first row drawn or through BLTsetSimdLevel.
 */
#include "graphics/finish.h"
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define FIN_X86 1
#endif

static inline int32_t clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Modes outside 1 to 3 become 0 at full opacity, so the opacity passed with them has no effect.
void BLTfinishPrepare(BLTfinish* f, uint32_t drawFlags, int32_t opacity, int32_t tone, int32_t blendMode,
                      const int32_t* toneAdd, uint32_t colourKey) {
    int32_t o = clamp255(opacity);
    int32_t t = clamp255(tone);
    int32_t m = blendMode;
    // Not just a shortcut: with source alpha, blend 1 at opacity 255 would scale an alpha of 255
    // to (255 * 256 - 1) >> 8 = 254, and an opaque pixel would no longer replace the destination
    // exactly. Mode 0 uses the alpha as it is.
    if (m == 1 && o == 255) m = 0;
    if (m != 1 && m != 2 && m != 3) {
        m = 0;
        o = 255;
    }
    f->o = o;
    // Tone as a share of 128: 255 gives 128, which leaves a channel unchanged after the shift by
    // 7, and 127 gives 64, one half.
    f->kt = (t + 1) / 2;
    for (int c = 0; c < 4; c++) {
        // The addend keeps only its low 16 bits, read as signed.
        const int16_t a = toneAdd ? (int16_t)(uint16_t)(uint32_t)toneAdd[c] : (int16_t)0;
        f->add[c] = a;
        // The signed addend is split into two byte amounts, at most one of them non-zero: -40
        // gives addPos 0 and addNeg 40, and 300 gives addPos 255 and addNeg 0.
        f->addPos[c] = (uint8_t)clamp255(a);
        f->addNeg[c] = (uint8_t)clamp255(-a);
    }
    f->key = colourKey;
    f->variant = (uint32_t)m << kFinBlendShift;
    // A key of 0xFFFFFF means no key at all, so a pixel of that value is drawn like others.
    if (colourKey != 0xFFFFFFu) f->variant |= kFinKey;
    if (!(drawFlags & 2)) f->variant |= kFinSrcAlpha;
    // The addends act only as part of the tone step; at tone 255 the bit stays clear and toneAdd
    // is ignored.
    if (t < 255) f->variant |= kFinTone;
}

// The steps every finish shares: the bytes of a pixel, the tone of the source, and the
// blend of a source over a destination with the factor k. W(x, k) = x * ((k + 1) / 2) / 128
// covers the cases k = 0 (gives 0) and k = 255 (gives x) by itself.
static inline void finBytes(uint32_t p, int32_t c[4]) {
    for (int i = 0; i < 4; i++) c[i] = (int32_t)((p >> (8 * i)) & 0xFF);
}
// Expects each channel already within 0 to 255; a larger or negative value would spill into its
// neighbours.
static inline uint32_t finPack(const int32_t c[4]) {
    return (uint32_t)c[0] | (uint32_t)c[1] << 8 | (uint32_t)c[2] << 16 | (uint32_t)c[3] << 24;
}
// Colour channels are scaled, then shifted; alpha is only shifted. With kt 64 and an addend of 10,
// a colour of 200 becomes 110 while an alpha of 200 becomes 210.
static inline void finTone(const BLTfinish& f, int32_t sc[4]) {
    for (int c = 0; c < 3; c++) sc[c] = clamp255(((sc[c] * f.kt) >> 7) + f.add[c]);
    sc[3] = clamp255(sc[3] + f.add[3]);
}
template <unsigned m>
static inline uint32_t finBlend(const int32_t sc[4], const int32_t dc[4], int32_t k) {
    // ks + kd is 128 for every k from 0 to 255, so the mix cannot exceed 255. With k = 128 both
    // are 64, and source 200 over destination 100 gives 100 + 50 = 150. Each product is truncated
    // before the sum; other paths must do the same to match.
    const int32_t ks = (k + 1) >> 1, kd = (256 - k) >> 1;
    uint32_t r = 0;
    for (int c = 0; c < 4; c++) {
        int32_t w = (sc[c] * ks) >> 7, v;
        if (m <= 1) v = w + ((dc[c] * kd) >> 7);
        else if (m == 2) v = dc[c] + w;
        else v = dc[c] - w;
        r |= (uint32_t)clamp255(v) << (8 * c);
    }
    return r;
}
// max(a * b - 1, 0) / 256: a factor scaled by another, 255 standing for one.
static inline int32_t finScale(int32_t a, int32_t b) {
    // The result stays below a even at full scale: 255 by 256 gives 254, and 1 by 256 gives 0.
    const int32_t k = a * b - 1;
    return (k < 0 ? 0 : k) >> 8;
}

// One pixel of variant V. Masked, the mask value mv scales the factor in every blend and
// for both alpha sources, and blend 0 mixes like blend 1 (its opacity is 255).
template <unsigned V, bool masked = false>
static inline uint32_t finPx(const BLTfinish& f, uint32_t s, uint32_t d, int32_t mv = 0) {
    constexpr bool keyed = (V & kFinKey) != 0;
    constexpr bool srcA = (V & kFinSrcAlpha) != 0;
    constexpr bool toned = (V & kFinTone) != 0;
    constexpr unsigned m = (V >> kFinBlendShift) & 3;
    // The key is compared with the untoned pixel and with all 32 bits, so the alpha byte must
    // match too.
    if (keyed && s == f.key) return d;
    int32_t sc[4], dc[4];
    finBytes(s, sc);
    // Tone comes before the factor is chosen, so a shifted alpha also changes how strongly the
    // pixel blends.
    if (toned) finTone(f, sc);
    int32_t k;
    if (masked) {
        // Even a full mask at full opacity yields k = 254, not 255: source 200 over destination
        // 100 then gives 198, so a masked draw is not an exact copy.
        k = srcA ? finScale(finScale(sc[3], mv), f.o + 1) : finScale(mv, f.o + 1);
        if (k == 0) return d;
    } else {
        // Nothing of the destination remains here, and the source's alpha byte is stored along
        // with its colour.
        if (!srcA && m == 0) return finPack(sc);
        if (!srcA) k = f.o;
        else if (m == 0) k = sc[3];
        else k = finScale(sc[3], f.o + 1);
    }
    finBytes(d, dc);
    return finBlend<m>(sc, dc, k);
}

using RowFn = void (*)(const BLTfinish&, uint32_t*, const uint32_t*, int32_t);
using MaskRowFn = void (*)(const BLTfinish&, uint32_t*, const uint32_t*, const uint8_t*, int32_t);

namespace fin_scalar {
template <unsigned V>
static void row(const BLTfinish& f, uint32_t* dst, const uint32_t* src, int32_t n) {
    for (int32_t i = 0; i < n; i++) dst[i] = finPx<V>(f, src[i], dst[i]);
}
#define FIN_R4(b) row<b>, row<b + 1>, row<b + 2>, row<b + 3>
// Entry i must be the function for variant i, since callers index with the variant bits directly.
static const RowFn kRows[kFinVariants] = {FIN_R4(0),  FIN_R4(4),  FIN_R4(8),  FIN_R4(12),
                                          FIN_R4(16), FIN_R4(20), FIN_R4(24), FIN_R4(28)};
#undef FIN_R4

template <unsigned V>
static void maskRow(const BLTfinish& f, uint32_t* dst, const uint32_t* src, const uint8_t* mv, int32_t n) {
    constexpr bool keyed = (V & kFinKey) != 0;
    constexpr bool srcA = (V & kFinSrcAlpha) != 0;
    constexpr bool toned = (V & kFinTone) != 0;
    constexpr unsigned m = (V >> kFinBlendShift) & 3;
    // Tone, add and subtract can leave the range of a byte and need a clamp for each channel,
    // which the packed form below cannot give.
    if constexpr (toned || m > 1) {
        for (int32_t i = 0; i < n; i++) dst[i] = finPx<V, true>(f, src[i], dst[i], mv[i]);
    } else {
        // The mix without tone: two channels to a word, each product below 2^15 and each
        // sum at most 255, so no lane carries into the next.
        for (int32_t i = 0; i < n; i++) {
            const uint32_t s = src[i], d = dst[i];
            if (keyed && s == f.key) continue;
            // The factor is built in the same order and with the same rounding as in finPx, so
            // both branches agree.
            const int32_t a = srcA ? finScale((int32_t)(s >> 24), mv[i]) : mv[i];
            const int32_t k = finScale(a, f.o + 1);
            if (k == 0) continue;
            const uint32_t ks = (uint32_t)(k + 1) >> 1, kd = (uint32_t)(256 - k) >> 1;
            auto mix = [ks, kd](uint32_t a, uint32_t b) {
                // The shift drops the upper lane's low bits into the lower lane; masking each
                // product before the sum removes them and truncates each channel as finBlend does.
                return (((a * ks) >> 7) & 0xFF00FFu) + (((b * kd) >> 7) & 0xFF00FFu);
            };
            const uint32_t rb = mix(s & 0xFF00FFu, d & 0xFF00FFu);
            const uint32_t ag = mix((s >> 8) & 0xFF00FFu, (d >> 8) & 0xFF00FFu);
            dst[i] = rb | ag << 8;
        }
    }
}
#define FIN_R4(b) maskRow<b>, maskRow<b + 1>, maskRow<b + 2>, maskRow<b + 3>
static const MaskRowFn kMaskRows[kFinVariants] = {FIN_R4(0),  FIN_R4(4),  FIN_R4(8),  FIN_R4(12),
                                                  FIN_R4(16), FIN_R4(20), FIN_R4(24), FIN_R4(28)};
#undef FIN_R4
}  // namespace fin_scalar

#ifdef FIN_X86
// ---------------------------------------------------------------- SSE2, 4 pixels
#define FIN_NS fin_sse2
#define FIN_TONE_BY_UNPACK 0
// The target attribute lets these functions use their instruction set without the whole program
// being built for it; BLTcpuLevel decides at run time whether they may be called.
#define FIN_ATTR __attribute__((target("sse2")))
#define FIN_VEC __m128i
#define FIN_N 4
// The FIN_MOVEMASK result when every byte of a vector is set, one bit per byte.
#define FIN_ALLMASK 0xFFFF
#define FIN_LOAD(p) _mm_loadu_si128((const __m128i*)(p))
#define FIN_STORE(p, v) _mm_storeu_si128((__m128i*)(p), v)
#define FIN_ZERO() _mm_setzero_si128()
#define FIN_SET16(x) _mm_set1_epi16((int16_t)(x))
#define FIN_SET32(x) _mm_set1_epi32(x)
// The intrinsic takes its highest lane first, so the arguments run backwards to put blue in the
// lowest lane, the order an unpacked pixel has.
#define FIN_SETPX16(b, g, r, a) \
    _mm_set_epi16((int16_t)(a), (int16_t)(r), (int16_t)(g), (int16_t)(b), (int16_t)(a), (int16_t)(r), (int16_t)(g), (int16_t)(b))
#define FIN_ULO(a, b) _mm_unpacklo_epi8(a, b)
#define FIN_UHI(a, b) _mm_unpackhi_epi8(a, b)
// Packing saturates signed 16-bit lanes to 0 to 255, which serves as the clamp.
#define FIN_PACK(a, b) _mm_packus_epi16(a, b)
#define FIN_MUL(a, b) _mm_mullo_epi16(a, b)
#define FIN_MULHI(a, b) _mm_mulhi_epu16(a, b)
#define FIN_ADDSU8(a, b) _mm_adds_epu8(a, b)
#define FIN_SUBSU8(a, b) _mm_subs_epu8(a, b)
#define FIN_SRL(a, n) _mm_srli_epi16(a, n)
#define FIN_SLL(a, n) _mm_slli_epi16(a, n)
#define FIN_ADD(a, b) _mm_add_epi16(a, b)
#define FIN_SUB(a, b) _mm_sub_epi16(a, b)
#define FIN_ADDS(a, b) _mm_adds_epi16(a, b)
#define FIN_SUBSU(a, b) _mm_subs_epu16(a, b)
#define FIN_MAX(a, b) _mm_max_epi16(a, b)
#define FIN_MIN(a, b) _mm_min_epi16(a, b)
// Copies lane 3 of each group of four, the pixel's alpha, over all four lanes.
#define FIN_SHUFA(a) _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xFF), 0xFF)
#define FIN_CMPEQ32(a, b) _mm_cmpeq_epi32(a, b)
#define FIN_AND(a, b) _mm_and_si128(a, b)
#define FIN_ANDNOT(a, b) _mm_andnot_si128(a, b)
#define FIN_OR(a, b) _mm_or_si128(a, b)
#define FIN_MOVEMASK(a) _mm_movemask_epi8(a)
// Four mask bytes, each spread over the four bytes of its pixel.
#define FIN_MASKLOAD(p) finSpread4(p)
// Bytes a b c d become a a b b c c d d, then four of each. Exactly four mask bytes are read, at
// whatever alignment.
FIN_ATTR static inline __m128i finSpread4(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    const __m128i b = _mm_cvtsi32_si128(v);
    const __m128i b2 = _mm_unpacklo_epi8(b, b);
    return _mm_unpacklo_epi16(b2, b2);
}
#include "graphics/finish_simd.inc"
#undef FIN_NS
#undef FIN_TONE_BY_UNPACK
#undef FIN_ATTR
#undef FIN_VEC
#undef FIN_N
#undef FIN_ALLMASK
#undef FIN_LOAD
#undef FIN_STORE
#undef FIN_ZERO
#undef FIN_SET16
#undef FIN_SET32
#undef FIN_SETPX16
#undef FIN_ULO
#undef FIN_UHI
#undef FIN_PACK
#undef FIN_MUL
#undef FIN_MULHI
#undef FIN_ADDSU8
#undef FIN_SUBSU8
#undef FIN_SRL
#undef FIN_SLL
#undef FIN_ADD
#undef FIN_SUB
#undef FIN_ADDS
#undef FIN_SUBSU
#undef FIN_MAX
#undef FIN_MIN
#undef FIN_SHUFA
#undef FIN_CMPEQ32
#undef FIN_AND
#undef FIN_ANDNOT
#undef FIN_OR
#undef FIN_MOVEMASK
#undef FIN_MASKLOAD

// ---------------------------------------------------------------- AVX2, 8 pixels
// The unpack and pack instructions work within 128-bit halves, so pixel order holds.
#define FIN_NS fin_avx2
#define FIN_TONE_BY_UNPACK 1
#define FIN_ATTR __attribute__((target("avx2")))
#define FIN_VEC __m256i
#define FIN_N 8
// 32 bytes set all 32 bits, which is -1 as the int that the movemask returns.
#define FIN_ALLMASK ((int)0xFFFFFFFF)
#define FIN_LOAD(p) _mm256_loadu_si256((const __m256i*)(p))
#define FIN_STORE(p, v) _mm256_storeu_si256((__m256i*)(p), v)
#define FIN_ZERO() _mm256_setzero_si256()
#define FIN_SET16(x) _mm256_set1_epi16((int16_t)(x))
#define FIN_SET32(x) _mm256_set1_epi32(x)
#define FIN_SETPX16(b, g, r, a)                                                                              \
    _mm256_set_epi16((int16_t)(a), (int16_t)(r), (int16_t)(g), (int16_t)(b), (int16_t)(a), (int16_t)(r),   \
                     (int16_t)(g), (int16_t)(b), (int16_t)(a), (int16_t)(r), (int16_t)(g), (int16_t)(b),   \
                     (int16_t)(a), (int16_t)(r), (int16_t)(g), (int16_t)(b))
#define FIN_ULO(a, b) _mm256_unpacklo_epi8(a, b)
#define FIN_UHI(a, b) _mm256_unpackhi_epi8(a, b)
#define FIN_PACK(a, b) _mm256_packus_epi16(a, b)
#define FIN_MUL(a, b) _mm256_mullo_epi16(a, b)
#define FIN_MULHI(a, b) _mm256_mulhi_epu16(a, b)
#define FIN_ADDSU8(a, b) _mm256_adds_epu8(a, b)
#define FIN_SUBSU8(a, b) _mm256_subs_epu8(a, b)
#define FIN_SRL(a, n) _mm256_srli_epi16(a, n)
#define FIN_SLL(a, n) _mm256_slli_epi16(a, n)
#define FIN_ADD(a, b) _mm256_add_epi16(a, b)
#define FIN_SUB(a, b) _mm256_sub_epi16(a, b)
#define FIN_ADDS(a, b) _mm256_adds_epi16(a, b)
#define FIN_SUBSU(a, b) _mm256_subs_epu16(a, b)
#define FIN_MAX(a, b) _mm256_max_epi16(a, b)
#define FIN_MIN(a, b) _mm256_min_epi16(a, b)
#define FIN_SHUFA(a) _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, 0xFF), 0xFF)
#define FIN_CMPEQ32(a, b) _mm256_cmpeq_epi32(a, b)
#define FIN_AND(a, b) _mm256_and_si256(a, b)
#define FIN_ANDNOT(a, b) _mm256_andnot_si256(a, b)
#define FIN_OR(a, b) _mm256_or_si256(a, b)
#define FIN_MOVEMASK(a) _mm256_movemask_epi8(a)
// Eight mask bytes, each spread over the four bytes of its pixel.
#define FIN_MASKLOAD(p)                                                                   \
    _mm256_shuffle_epi8(_mm256_broadcastq_epi64(_mm_loadl_epi64((const __m128i*)(p))), \
                        _mm256_set_epi64x(0x0707070706060606ll, 0x0505050504040404ll,     \
                                          0x0303030302020202ll, 0x0101010100000000ll))
#include "graphics/finish_simd.inc"
#endif

static int32_t gLevel = -1;  // -1: not chosen yet
static const RowFn* gRows = fin_scalar::kRows;
static const MaskRowFn* gMaskRows = fin_scalar::kMaskRows;

int32_t BLTcpuLevel() {
#ifdef FIN_X86
    // Needed before the support queries if this runs ahead of the program's constructors;
    // repeating it does no harm.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return kSimdAVX2;
    if (__builtin_cpu_supports("sse2")) return kSimdSSE2;
#endif
    return kSimdScalar;
}

// A request above what the processor supports is lowered to its best level, and the level in
// effect is returned. The scalar tables are put in first, so a level without tables of its own
// still has valid ones.
int32_t BLTsetSimdLevel(int32_t level) {
    const int32_t best = BLTcpuLevel();
    if (level > best) level = best;
    if (level < 0) level = 0;
    gLevel = level;
    gRows = fin_scalar::kRows;
    gMaskRows = fin_scalar::kMaskRows;
#ifdef FIN_X86
    if (level == kSimdSSE2) {
        gRows = fin_sse2::kRows;
        gMaskRows = fin_sse2::kMaskRows;
    }
    if (level == kSimdAVX2) {
        gRows = fin_avx2::kRows;
        gMaskRows = fin_avx2::kMaskRows;
    }
#endif
    return level;
}

int32_t BLTsimdLevel() {
    if (gLevel < 0) BLTsetSimdLevel(BLTcpuLevel());
    return gLevel;
}

// Uses the scalar table whatever level is set. r starts as the destination because the row
// function reads it for blending and leaves it in place for a keyed pixel.
uint32_t BLTfinishPixel(const BLTfinish& f, uint32_t s, uint32_t d) {
    uint32_t r = d;
    fin_scalar::kRows[f.variant & (kFinVariants - 1)](f, &r, &s, 1);
    return r;
}

void BLTfinishRow(const BLTfinish& f, uint32_t* dst, const uint32_t* src, int32_t n) {
    if (n <= 0) return;
    const uint32_t v = f.variant & (kFinVariants - 1);
    // Variant 0 has no key, source alpha, tone or blend, so the row is a plain copy; memmove
    // allows the two rows to overlap.
    if (v == 0) {
        if (dst != src) std::memmove(dst, src, (size_t)n * 4);
        return;
    }
    if (gLevel < 0) BLTsimdLevel();
    gRows[v](f, dst, src, n);
}

// Takes one mask byte per pixel. There is no copy shortcut for variant 0 here, because the mask
// still mixes source and destination.
void BLTfinishRowMask(const BLTfinish& f, uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t n) {
    if (n <= 0) return;
    if (gLevel < 0) BLTsimdLevel();
    gMaskRows[f.variant & (kFinVariants - 1)](f, dst, src, mask, n);
}
