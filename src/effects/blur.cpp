#include "effects/blur.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include "effects/weigh.h"
#include "graphics/blt.h"
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BLUR_X86 1
#endif

namespace {
// A row through the filters into F and G: four accumulators a pixel (B, G, R, A), each
// a channel value times 2048. The four channels step side by side in registers, so that
// their multiplications overlap. One step with decay c:
// acc = (c * acc >> 11) + p * (2048 - c).
struct Acc4 {
    int32_t b, g, r, a;  // locals, so that they stay in registers
    explicit Acc4(const uint8_t* q) : b(q[0] * 2048), g(q[1] * 2048), r(q[2] * 2048), a(q[3] * 2048) {}
    inline void step(int32_t c, int32_t w, const uint8_t* q, int32_t* __restrict out) {
        b = ((c * b) >> 11) + q[0] * w;
        g = ((c * g) >> 11) + q[1] * w;
        r = ((c * r) >> 11) + q[2] * w;
        a = ((c * a) >> 11) + q[3] * w;
        out[0] = b;
        out[1] = g;
        out[2] = r;
        out[3] = a;
    }
};

// Column k steps on pixel k + lag, the last pixel once that runs past the row.
void leftToRight(int32_t* F, const uint8_t* p, int64_t n, int32_t d, int64_t lag) {
    Acc4 acc(p);
    int64_t k = 0;
    for (; k < n - lag; k++) acc.step(d, 2048 - d, p + 4 * (k + lag), F + 4 * k);
    for (; k < n; k++) acc.step(d, 2048 - d, p + 4 * (n - 1), F + 4 * k);
}
// From the right: column k steps on pixel k - lag, the first pixel once that runs past it.
void rightToLeft(int32_t* G, const uint8_t* p, int64_t n, int32_t e, int64_t lag) {
    Acc4 acc(p + 4 * (n - 1));
    int64_t k = n - 1;
    for (; k >= lag; k--) acc.step(e, 2048 - e, p + 4 * (k - lag), G + 4 * k);
    for (; k >= 0; k--) acc.step(e, 2048 - e, p, G + 4 * k);
}

#ifdef BLUR_X86
// The same filters with the four accumulators of a pixel in one register: the 32-bit
// products and the arithmetic shift are those of the scalar steps, lane by lane. Run
// where the processor has AVX2 (which brings the 32-bit multiply), on 128-bit registers.
struct Acc4x {
    __m128i acc, c, w;
    __attribute__((target("avx2"))) static __m128i px(const uint8_t* q) {
        int32_t v;
        std::memcpy(&v, q, 4);
        return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(v));
    }
    __attribute__((target("avx2"))) Acc4x(const uint8_t* q, int32_t cc)
        : acc(_mm_slli_epi32(px(q), 11)), c(_mm_set1_epi32(cc)), w(_mm_set1_epi32(2048 - cc)) {}
    __attribute__((target("avx2"))) inline void step(const uint8_t* q, int32_t* out) {
        acc = _mm_add_epi32(_mm_srai_epi32(_mm_mullo_epi32(c, acc), 11), _mm_mullo_epi32(px(q), w));
        _mm_storeu_si128((__m128i*)out, acc);
    }
};
__attribute__((target("avx2"))) void leftToRightX(int32_t* F, const uint8_t* p, int64_t n, int32_t d, int64_t lag) {
    Acc4x acc(p, d);
    int64_t k = 0;
    for (; k < n - lag; k++) acc.step(p + 4 * (k + lag), F + 4 * k);
    for (; k < n; k++) acc.step(p + 4 * (n - 1), F + 4 * k);
}
__attribute__((target("avx2"))) void rightToLeftX(int32_t* G, const uint8_t* p, int64_t n, int32_t e, int64_t lag) {
    Acc4x acc(p + 4 * (n - 1), e);
    int64_t k = n - 1;
    for (; k >= lag; k--) acc.step(p + 4 * (k - lag), G + 4 * k);
    for (; k >= 0; k--) acc.step(p, G + 4 * k);
}

// Four rows at once, two to a 256-bit register: the rows' chains of multiplications
// overlap, each lane doing the scalar step of its row.
__attribute__((target("avx2"))) inline __m256i px2(const uint8_t* a, const uint8_t* b) {
    int32_t va, vb;
    std::memcpy(&va, a, 4);
    std::memcpy(&vb, b, 4);
    return _mm256_cvtepu8_epi32(_mm_unpacklo_epi32(_mm_cvtsi32_si128(va), _mm_cvtsi32_si128(vb)));
}
__attribute__((target("avx2"))) inline void store2(int32_t* a, int32_t* b, __m256i v) {
    _mm_storeu_si128((__m128i*)a, _mm256_castsi256_si128(v));
    _mm_storeu_si128((__m128i*)b, _mm256_extracti128_si256(v, 1));
}
__attribute__((target("avx2"))) inline __m256i step2(__m256i acc, __m256i c, __m256i w, __m256i q) {
    return _mm256_add_epi32(_mm256_srai_epi32(_mm256_mullo_epi32(c, acc), 11), _mm256_mullo_epi32(q, w));
}
// Rows p[0] to p[3] into F[0] to F[3]; column k at pixel `at(k)` of every row.
template <class At>
__attribute__((target("avx2"))) inline void filter4(int32_t* const F[4], const uint8_t* const p[4], int32_t c,
                                                    int64_t from, int64_t to, int64_t dir, int64_t start, At at) {
    const __m256i cv = _mm256_set1_epi32(c), wv = _mm256_set1_epi32(2048 - c);
    __m256i a0 = _mm256_slli_epi32(px2(p[0] + 4 * start, p[1] + 4 * start), 11);
    __m256i a1 = _mm256_slli_epi32(px2(p[2] + 4 * start, p[3] + 4 * start), 11);
    for (int64_t k = from; k != to; k += dir) {
        const int64_t q = 4 * at(k);
        a0 = step2(a0, cv, wv, px2(p[0] + q, p[1] + q));
        a1 = step2(a1, cv, wv, px2(p[2] + q, p[3] + q));
        store2(F[0] + 4 * k, F[1] + 4 * k, a0);
        store2(F[2] + 4 * k, F[3] + 4 * k, a1);
    }
}
__attribute__((target("avx2"))) void leftToRight4(int32_t* const F[4], const uint8_t* const p[4], int64_t n, int32_t d,
                                                  int64_t lag) {
    // One pass over the columns, the look-ahead held at the last pixel near the end.
    filter4(F, p, d, 0, n, 1, 0, [&](int64_t k) { return k < n - lag ? k + lag : n - 1; });
}
__attribute__((target("avx2"))) void rightToLeft4(int32_t* const G[4], const uint8_t* const p[4], int64_t n, int32_t e,
                                                  int64_t lag) {
    filter4(G, p, e, n - 1, -1, -1, n - 1, [&](int64_t k) { return k >= lag ? k - lag : 0; });
}
#endif

// The blurred pixels of a row: (F + G) >> 12 with both filters, else the one's >> 11;
// constant opacity sets every alpha to 255.
void pack(uint32_t* out, const int32_t* F, const int32_t* G, int64_t n, bool both, uint32_t alpha) {
    if (both) {
        for (int64_t k = 0; k < n; k++, F += 4, G += 4)
            out[k] = ((uint32_t)((F[0] + G[0]) >> 12) | (uint32_t)((F[1] + G[1]) >> 12) << 8 |
                      (uint32_t)((F[2] + G[2]) >> 12) << 16 | (uint32_t)((F[3] + G[3]) >> 12) << 24) | alpha;
    } else {
        for (int64_t k = 0; k < n; k++, F += 4)
            out[k] = ((uint32_t)(F[0] >> 11) | (uint32_t)(F[1] >> 11) << 8 | (uint32_t)(F[2] >> 11) << 16 |
                      (uint32_t)(F[3] >> 11) << 24) | alpha;
    }
}

#ifdef BLUR_X86
// The same, four pixels a pass: every channel value lies in 0-255, so the narrowing
// packs keep it as it is.
__attribute__((target("avx2"))) void packX(uint32_t* out, const int32_t* F, const int32_t* G, int64_t n, bool both,
                                           uint32_t alpha) {
    const __m128i av = _mm_set1_epi32((int32_t)alpha);
    int64_t k = 0;
    for (; k + 4 <= n; k += 4) {
        __m128i v[4];
        for (int j = 0; j < 4; j++) {
            const __m128i f = _mm_loadu_si128((const __m128i*)(F + 4 * (k + j)));
            v[j] = both ? _mm_srai_epi32(_mm_add_epi32(f, _mm_loadu_si128((const __m128i*)(G + 4 * (k + j)))), 12)
                        : _mm_srai_epi32(f, 11);
        }
        const __m128i r = _mm_packus_epi16(_mm_packs_epi32(v[0], v[1]), _mm_packs_epi32(v[2], v[3]));
        _mm_storeu_si128((__m128i*)(out + k), _mm_or_si128(r, av));
    }
    pack(out + k, F + 4 * k, G + 4 * k, n - k, both, alpha);
}
#endif

// Per-pixel alpha with blends 1 to 3: the factor is A * (o + 1) / 256, without the
// finish's subtraction of 1.
template <int Blend, bool Toned, bool Vec>
void weighRow(const BLTfinish& f, uint32_t* dst, const uint32_t* src, int64_t n) {
    int64_t k = 0;
#if defined(__SSE2__)
    if constexpr (Vec) {
        // Four pixels a pass in 16-bit lanes, the steps of EFFtone and EFFweigh side by side.
        const __m128i z = _mm_setzero_si128(), one = _mm_set1_epi16(1), c256 = _mm_set1_epi16(256);
        const short t = (short)f.kt;
        const __m128i kt = _mm_set_epi16(128, t, t, t, 128, t, t, t);
        const __m128i add =
            _mm_set_epi16(f.add[3], f.add[2], f.add[1], f.add[0], f.add[3], f.add[2], f.add[1], f.add[0]);
        const __m128i o1 = _mm_set1_epi16((short)(f.o + 1));
        auto half = [&](__m128i sv, __m128i dv) {
            if constexpr (Toned)
                sv = _mm_min_epi16(_mm_max_epi16(_mm_adds_epi16(_mm_srli_epi16(_mm_mullo_epi16(sv, kt), 7), add), z),
                                   _mm_set1_epi16(255));
            const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sv, 0xFF), 0xFF);
            const __m128i kf = _mm_srli_epi16(_mm_mullo_epi16(a, o1), 8);
            const __m128i w = _mm_srli_epi16(_mm_mullo_epi16(sv, _mm_srli_epi16(_mm_add_epi16(kf, one), 1)), 7);
            if constexpr (Blend <= 1) {
                const __m128i kd = _mm_srli_epi16(_mm_sub_epi16(c256, kf), 1);
                return _mm_add_epi16(w, _mm_srli_epi16(_mm_mullo_epi16(dv, kd), 7));
            } else if constexpr (Blend == 2)
                return _mm_add_epi16(dv, w);
            else
                return _mm_sub_epi16(dv, w);
        };
        for (; k + 4 <= n; k += 4) {
            const __m128i sv = _mm_loadu_si128((const __m128i*)(src + k)),
                          dv = _mm_loadu_si128((const __m128i*)(dst + k));
            const __m128i lo = half(_mm_unpacklo_epi8(sv, z), _mm_unpacklo_epi8(dv, z));
            const __m128i hi = half(_mm_unpackhi_epi8(sv, z), _mm_unpackhi_epi8(dv, z));
            _mm_storeu_si128((__m128i*)(dst + k), _mm_packus_epi16(lo, hi));
        }
    }
#endif
    for (; k < n; k++) {
        const uint32_t s = Toned ? EFFtone(f, src[k]) : src[k];
        dst[k] = EFFweigh<Blend>(s, dst[k], (int32_t)(s >> 24) * (f.o + 1) >> 8);
    }
}
using WeighFn = void (*)(const BLTfinish&, uint32_t*, const uint32_t*, int64_t);
// By vector form (from the SSE2 level on), tone and blend.
const WeighFn kWeigh[2][2][4] = {
    {{nullptr, weighRow<1, false, false>, weighRow<2, false, false>, weighRow<3, false, false>},
     {nullptr, weighRow<1, true, false>, weighRow<2, true, false>, weighRow<3, true, false>}},
    {{nullptr, weighRow<1, false, true>, weighRow<2, false, true>, weighRow<3, false, true>},
     {nullptr, weighRow<1, true, true>, weighRow<2, true, true>, weighRow<3, true, true>}}};
}  // namespace

int32_t BLTblurLag(int32_t decay) {
    static const std::array<int32_t, kBlurMaxDecay + 1> lag = [] {
        std::array<int32_t, kBlurMaxDecay + 1> t{};
        for (int32_t i = 1; i <= kBlurMaxDecay; i++)
            t[i] = (int32_t)(std::log(2.0 / 3.0) / std::log(i / 2048.0)) / 2;
        return t;
    }();
    return decay <= 0 ? 0 : lag[std::min(decay, kBlurMaxDecay)];
}

int32_t BLTblur(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t* dstWeights,
                int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds, const int32_t* srcWeights,
                int32_t extSurface, int32_t reserved10, int32_t reserved11, const int32_t* extParams,
                const int32_t* toneAdd, int32_t reserved14, uint32_t) {
    const int32_t d0 = extParams ? extParams[1] : 0, e0 = extParams ? extParams[2] : 0;
    if (d0 <= 0 && e0 <= 0)
        return BLTdraw(dstSurface, dstRect, clipRect, dstWeights, srcSurface, srcRect, srcBounds, srcWeights,
                       extSurface, reserved10, reserved11, extParams, toneAdd, reserved14, 0xFFFFFF);
    // Decays above 2047 lie outside the lag table and would weigh samples negatively:
    // they are clamped (the original used them as they were).
    const int32_t d = std::min(d0, kBlurMaxDecay), e = std::min(e0, kBlurMaxDecay);
    if (!DXGLsurf(srcSurface) || !DXGLsurf(dstSurface)) return 0;
    BLTframeRec fr;
    int32_t result;
    if (!BLTframe(dstSurface, dstRect, clipRect, srcSurface, srcRect, srcBounds, &fr, &result)) return result;
    const int64_t n = fr.dst.right - fr.dst.left, h = fr.dst.bottom - fr.dst.top;
    // Rows go four at a time where the processor has AVX2, unless the destination rows
    // are other source rows of the same surface (then each row must see the rows drawn
    // before it, one by one).
    bool batch = false;
#ifdef BLUR_X86
    batch = BLTsimdLevel() >= kSimdAVX2 && (fr.ss != fr.ds || fr.src.top == fr.dst.top);
#endif
    const int64_t rowsAtOnce = batch ? 4 : 1;
    std::unique_ptr<int32_t[]> F(new (std::nothrow) int32_t[(size_t)(n * 4 * rowsAtOnce)]());
    std::unique_ptr<int32_t[]> G(new (std::nothrow) int32_t[(size_t)(n * 4 * rowsAtOnce)]());
    if (!F || !G) return 0;

    BLTfinish f;
    BLTfinishFromDraw(&f, BLTcurDraw, toneAdd, 0xFFFFFF);  // the key does not act
    const bool constant = !(f.variant & kFinSrcAlpha);
    const WeighFn weigh =
        constant ? nullptr : kWeigh[BLTsimdLevel() >= kSimdSSE2][(f.variant & kFinTone) ? 1 : 0][EFFblendOf(f)];
    // The values of a row overwrite its F as packed pixels: pixel k lands at byte 4k, at
    // or before the accumulators of pixel k it is made from.
    // The filters run over the clipped destination row (the original ran the two-filter
    // mode over the whole clip width, reading past the source rectangle for a narrower cell).
    const int64_t L = std::min<int64_t>(BLTblurLag(d), n - 1), M = std::min<int64_t>(BLTblurLag(e), n - 1);
    auto toRight = leftToRight;
    auto toLeft = rightToLeft;
    auto packRow = pack;
#ifdef BLUR_X86
    if (BLTsimdLevel() >= kSimdAVX2) {
        packRow = packX;
        toRight = leftToRightX;
        toLeft = rightToLeftX;
    }
#endif
    auto srcRow = [&](int64_t y) {
        return reinterpret_cast<const uint8_t*>(DXGLpixel(fr.ss, (int32_t)fr.src.left, (int32_t)(fr.src.top + y)));
    };
    for (int64_t y = 0; y < h;) {
        const int64_t rows = batch && y + 4 <= h ? 4 : 1;
        int32_t* Fr[4];
        int32_t* Gr[4];
        const uint8_t* p[4];
        for (int64_t r = 0; r < rows; r++) {
            Fr[r] = F.get() + r * n * 4;
            Gr[r] = G.get() + r * n * 4;
            p[r] = srcRow(y + r);
        }
#ifdef BLUR_X86
        if (rows == 4) {
            if (d > 0) leftToRight4(Fr, p, n, d, e > 0 ? L : 0);
            if (e > 0) rightToLeft4(Gr, p, n, e, d > 0 ? M : 0);
        }
#endif
        if (rows == 1) {
            if (d > 0) toRight(Fr[0], p[0], n, d, e > 0 ? L : 0);
            if (e > 0) toLeft(Gr[0], p[0], n, e, d > 0 ? M : 0);
        }
        for (int64_t r = 0; r < rows; r++) {
            uint32_t* out = reinterpret_cast<uint32_t*>(Fr[r]);
            packRow(out, d > 0 ? Fr[r] : Gr[r], Gr[r], n, d > 0 && e > 0, constant ? 0xFF000000u : 0);
            uint32_t* dp = DXGLpixel(fr.ds, (int32_t)fr.dst.left, (int32_t)(fr.dst.top + y + r));
            if (weigh)
                weigh(f, dp, out, n);
            else
                BLTfinishRow(f, dp, out, (int32_t)n);
        }
        y += rows;
    }
    return 1;
}
