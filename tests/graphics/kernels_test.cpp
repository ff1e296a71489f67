/*
 * Checks the drawing kernels by comparing finished pixels with hand-worked values and with the
 * reference functions of pixel_model.h. Tests put known pixels in surface 1, usually draw into
 * surface 2, and read the result straight from the surface's memory. The draw state travels
 * through the global BLTcurDraw, which points at a CellRec local to the test, so it has to be set
 * before a draw and cleared before that record is gone. The SIMD level is global too: tests that
 * sweep the levels do so in ascending order and end at the processor's highest, or call
 * BLTselectKernels to return to it.
 */
#include <gtest/gtest.h>
#include <random>
#include <vector>
#include "graphics/blt.h"
#include "graphics/surface.h"
#include "pixel_model.h"

namespace {

// Bit 1 of drawFlags makes the opacity field the weight of the whole draw; without it each source
// pixel's own alpha weighs in as well. Tone 255 means no toning, so callers that leave it out test
// the blend alone.
CellRec drawState(bool constOpacity, int32_t opacity, int32_t blend, int32_t tone = 255) {
    CellRec c{};
    CELLsetDefaults(&c);
    c.drawFlags = constOpacity ? 0x10003 : 0x10001;
    c.opacity = opacity;
    c.blendMode = blend;
    c.tone = tone;
    return c;
}

// The pixels are addressed as one run, y * width + x, so this relies on rows without padding.
// Fetch the pointer again after makeSurf, which creates the surface anew.
uint32_t* pixelsOf(int32_t n) { return (uint32_t*)SurfaceTable[n]->pixels; }

// A failed ASSERT here leaves only this helper, not the calling test, so a surface that could not
// be created shows up again as trouble in the caller.
void makeSurf(int32_t n, int w, int h, uint32_t fill) {
    ASSERT_EQ(DXGLcreateSurf(n, w, h, kSurfHeap), 1);
    for (int i = 0; i < w * h; i++) pixelsOf(n)[i] = fill;
}

// The source bounds come from the surface table, so src must exist; the tests for missing surfaces
// call the kernels directly instead. The default key 0xFFFFFF stands for no key, and a null add
// becomes four zeros.
int32_t draw(int32_t dst, Rectangle d, const Rectangle* clip, int32_t src, Rectangle s, const int32_t* add = nullptr,
             uint32_t key = 0xFFFFFF, bool scaled = false) {
    const int32_t zero[4] = {0, 0, 0, 0};
    const Rectangle b{0, 0, SurfaceTable[src]->width, SurfaceTable[src]->height};
    return (scaled ? BLTdrawScaled : BLTdraw)(dst, &d, clip, zero, src, &s, &b, zero, 0, 0, 0, nullptr,
                                              add ? add : zero, 0, key);
}

// Every SIMD level this processor runs.
std::vector<int32_t> levels() {
    std::vector<int32_t> v;
    for (int32_t l = kSimdScalar; l <= BLTcpuLevel(); l++) v.push_back(l);
    return v;
}

// Puts v into all four bytes, alpha included: 200 gives 0xC8C8C8C8. v must stay within 0 to 255,
// or it carries into the next byte.
uint32_t grey(uint32_t v) { return v * 0x01010101u; }

// One source pixel s drawn over one destination pixel d. The addends run from the lowest byte up,
// blue, green, red, alpha: {0x11, 0x22, 0x33, 0} at tone 0 yields 0x332211 under the kept alpha.
struct EdgeCase {
    const char* what;
    bool constOpacity;
    int32_t opacity, blend, tone;
    int32_t add[4];
    uint32_t key, s, d, want;
};

// A row of 21 equal pixels runs the vector loop and its scalar tail alike.
TEST(Kernels, EdgeTableAtEveryLevel) {
    // With source alpha the weight is halved and taken out of 128. For alpha 128 over 0x40204080,
    // red is 200 * 64 / 128 + 32 * 64 / 128 = 116, or 0x74. At alpha 255 the weight is 127 / 128,
    // which is why add gives 255 * 127 / 128 = 253, while blend 0 copies exactly. An addend of
    // 40000 read as a signed 16-bit number is -25536, so red falls to 0.
    const EdgeCase cases[] = {
        {"mode 0 copies A byte included", true, 255, 0, 255, {}, 0xFFFFFF, 0x12345678, 0x9ABCDEF0, 0x12345678},
        {"mode 0 at opacity 100 draws fully", true, 100, 0, 255, {}, 0xFFFFFF, 0x12345678, 0, 0x12345678},
        {"alpha 128: 255 over 0", true, 128, 1, 255, {}, 0xFFFFFF, grey(255), grey(0), grey(127)},
        {"alpha 128: 200 over 100", true, 128, 1, 255, {}, 0xFFFFFF, grey(200), grey(100), grey(150)},
        {"alpha 1: 255 over 0", true, 1, 1, 255, {}, 0xFFFFFF, grey(255), grey(0), grey(1)},
        {"alpha 1: 255 over 255", true, 1, 1, 255, {}, 0xFFFFFF, grey(255), grey(255), grey(254)},
        {"alpha 255 is mode 0", true, 255, 1, 255, {}, 0xFFFFFF, 0x01020304, 0xFFFFFFFF, 0x01020304},
        {"source alpha 255 copies", false, 255, 0, 255, {}, 0xFFFFFF, 0xFF123456, 0x11223344, 0xFF123456},
        {"source alpha 0 keeps", false, 255, 0, 255, {}, 0xFFFFFF, 0x00FFFFFF, 0x11223344, 0x11223344},
        {"source alpha 128 halves both", false, 255, 0, 255, {}, 0xFFFFFF, 0x80C86432, 0x40204080, 0x60745259},
        {"source alpha add at 255 adds 253", false, 255, 2, 255, {}, 0xFFFFFF, 0xFFFFFFFF, 0, grey(253)},
        {"source alpha, blend 1 at 255 is blend 0", false, 255, 1, 255, {}, 0xFFFFFF, 0xFFFFFFFF, 0, 0xFFFFFFFF},
        {"add saturates", true, 255, 2, 255, {}, 0xFFFFFF, grey(200), grey(100), grey(255)},
        {"subtract floors at 0", true, 255, 3, 255, {}, 0xFFFFFF, grey(200), grey(100), grey(0)},
        {"subtract 50 at opacity 255", true, 255, 3, 255, {}, 0xFFFFFF, grey(50), grey(100), grey(50)},
        {"tone 0 black keeps A", true, 255, 0, 0, {}, 0xFFFFFF, 0x80C86432, 0, 0x80000000},
        {"tone 0 gives the tone colour", true, 255, 0, 0, {0x11, 0x22, 0x33, 0}, 0xFFFFFF, 0x80C86432, 0, 0x80332211},
        {"tone 128 halves", true, 255, 0, 128, {}, 0xFFFFFF, 0xFFFFFFFF, 0, 0xFF7F7F7F},
        {"tone 128 adds the addend", true, 255, 0, 128, {127, 127, 127, 0}, 0xFFFFFF, 0xFFFFFFFF, 0, 0xFFFEFEFE},
        {"tone clamps the addend", true, 255, 0, 128, {-300, 0, 300, 0}, 0xFFFFFF, 0xFFFFFFFF, 0, 0xFFFF7F00},
        {"tone reads the addend's low 16 bits", true, 255, 0, 128, {0, 0, 40000, 0}, 0xFFFFFF, 0xFFFFFFFF, 0, 0xFF007F7F},
        {"tone addend reaches A", true, 255, 0, 128, {0, 0, 0, -16}, 0xFFFFFF, 0x80FFFFFF, 0, 0x707F7F7F},
        {"opacity above 255 clamps", true, 1000, 1, 255, {}, 0xFFFFFF, grey(9), grey(200), grey(9)},
        {"unknown blend draws full", true, 10, 7, 255, {}, 0xFFFFFF, grey(9), grey(200), grey(9)},
        {"key matches the whole pixel", true, 255, 0, 255, {}, 0xFF00FF00, 0xFF00FF00, 0x11223344, 0x11223344},
        {"key with another alpha draws", true, 255, 0, 255, {}, 0xFF00FF00, 0x0000FF00, 0x11223344, 0x0000FF00},
        {"key 0x00RRGGBB misses an opaque pixel", false, 255, 0, 255, {}, 0x00FF00FF, 0xFFFF00FF, 0, 0xFFFF00FF},
    };
    for (int32_t level : levels()) {
        BLTsetSimdLevel(level);
        for (const EdgeCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " at level " << level);
            // Both surfaces are made again for each case because the draw overwrites the
            // destination that the next case would start from.
            makeSurf(1, 21, 1, c.s);
            makeSurf(2, 21, 1, c.d);
            CellRec st = drawState(c.constOpacity, c.opacity, c.blend, c.tone);
            BLTcurDraw = &st;
            // The destination rectangle gives only its left top corner here; the unscaled kernel
            // takes the size from the source rectangle, so all 21 pixels are drawn although right
            // and bottom are 0.
            EXPECT_EQ(draw(2, {0, 0, 0, 0}, nullptr, 1, {0, 0, 21, 1}, c.add, c.key), 1);
            for (int i = 0; i < 21; i++) ASSERT_EQ(pixelsOf(2)[i], c.want) << "pixel " << i;
            // The model agrees, and so does the scalar reference.
            ModelDraw m{c.constOpacity, c.opacity, c.tone, c.blend, {c.add[0], c.add[1], c.add[2], c.add[3]}, c.key};
            EXPECT_EQ(MODpixel(m, c.s, c.d), c.want);
            BLTfinish f;
            BLTfinishFromDraw(&f, &st, c.add, c.key);
            EXPECT_EQ(BLTfinishPixel(f, c.s, c.d), c.want);
        }
    }
    // The pointer still names the last case's CellRec, whose scope has ended; a later draw would
    // read through it.
    BLTcurDraw = nullptr;
}

// Add and subtract at the opacities, tones and addends where the row form takes its
// shortcuts (full weight, byte-saturated addends), rows of every length up to 40 so that
// the paired and single vector passes and the tail all run, against the model.
TEST(Kernels, AddAndSubtractAgainstTheModel) {
    std::mt19937 rng(99);
    const int32_t opacities[] = {0, 1, 127, 128, 254, 255, 300};
    const int32_t tones[] = {255, 0, 100, 254};
    // The last set wraps: in 16 signed bits 40000 becomes -25536 and -40000 becomes 25536, so the
    // two saturate in the direction opposite to their written sign. It is also the only set that
    // moves the alpha byte.
    const int32_t adds[][4] = {{0, 0, 0, 0}, {20, 10, 5, 0}, {-300, 255, -1, 0}, {40000, -40000, 7, -16}};
    std::vector<uint32_t> src(40), dst(40), out(40);
    for (int32_t level : levels()) {
        BLTsetSimdLevel(level);
        int n = 0;
        for (int32_t blend : {2, 3})
            for (bool constOpacity : {true, false})
                for (int32_t o : opacities)
                    for (int32_t tone : tones)
                        for (const auto& add : adds)
                            for (uint32_t key : {0xFFFFFFu, 0x80FF00FFu}) {
                                // Lengths cycle through 2, 3, up to 40 and then 1. The loops below
                                // make 2 * 2 * 7 * 4 * 4 * 2 = 896 rows a level, so each length
                                // turns up at least 22 times with varying settings.
                                const int len = ++n % 40 + 1;
                                for (int i = 0; i < len; i++) {
                                    // Pixels 3, 10, 17 and so on carry the key colour. They must
                                    // keep the destination when the key is set and blend like
                                    // others when it is not.
                                    src[i] = i % 7 == 3 ? 0x80FF00FFu : (uint32_t)rng();
                                    // The row is finished in place over out, so dst keeps the old
                                    // destination values that the model needs afterwards.
                                    out[i] = dst[i] = (uint32_t)rng();
                                }
                                BLTfinish f;
                                BLTfinishPrepare(&f, constOpacity ? 0x10003 : 0x10001, o, tone, blend, add, key);
                                BLTfinishRow(f, out.data(), src.data(), len);
                                const ModelDraw m{constOpacity, o, tone, blend, {add[0], add[1], add[2], add[3]}, key};
                                for (int i = 0; i < len; i++)
                                    ASSERT_EQ(out[i], MODpixel(m, src[i], dst[i]))
                                        << "level " << level << " blend " << blend << " const " << constOpacity
                                        << " o " << o << " tone " << tone << " add " << add[0] << " key " << key
                                        << " pixel " << i << " of " << len;
                            }
    }
    BLTselectKernels();
}

// The masked finish at every SIMD level against its scalar form: every variant, random
// opacities, tones and addends, runs of zero, full and random mask values and of clear,
// opaque and mixed alpha, rows of every length up to 40 and rows finished in place.
TEST(Kernels, MaskedRowAtEveryLevelMatchesTheScalarForm) {
    std::mt19937 rng(2024);
    auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int32_t opacities[] = {0, 1, 2, 127, 128, 254, 255};
    const int32_t tones[] = {255, 0, 1, 128, 254};
    std::vector<uint32_t> src(40), dst(40), want(40), out(40);
    std::vector<uint8_t> mask(40);
    for (int iter = 0; iter < 4000; iter++) {
        const uint32_t v = (uint32_t)iter % kFinVariants;
        const int32_t blend = (int32_t)((v >> kFinBlendShift) & 3);
        const int32_t o = iter % 3 ? opacities[rnd(0, 6)] : rnd(0, 300);
        // Index 0, tone 255, is left out for toned variants because it would turn the toning off
        // and test another variant than v.
        const int32_t tone = (v & kFinTone) ? tones[rnd(1, 4)] : 255;
        const int32_t add[4] = {rnd(-300, 300), rnd(-300, 300), rnd(-300, 300), rnd(0, 1) ? 0 : rnd(-300, 300)};
        const uint32_t key = (v & kFinKey) ? 0x80FF00FFu : 0xFFFFFFu;
        const int len = rnd(1, 40);
        // The inner loop advances i, by 1 to 12 pixels a run, so this always ends. Kinds 2 and 3
        // both give random mask bytes, which makes half of the runs mixed.
        for (int i = 0; i < len;) {
            const int kind = rnd(0, 3), a = rnd(0, 2);
            for (const int end = std::min(len, i + rnd(1, 12)); i < end; i++) {
                mask[i] = kind == 0 ? 0 : kind == 1 ? 255 : (uint8_t)rng();
                // A key pixel keeps matching only in runs of mixed alpha: the two lines below
                // change the alpha byte, and 0x80FF00FF with alpha cleared or set to 255 is no
                // longer the key.
                src[i] = rnd(0, 6) == 0 ? key : (uint32_t)rng();
                if (a == 0) src[i] &= 0x00FFFFFF;
                if (a == 1) src[i] |= 0xFF000000;
                dst[i] = rng();
            }
        }
        BLTfinish f;
        BLTfinishPrepare(&f, (v & kFinSrcAlpha) ? 0x10001 : 0x10003, o, tone, blend, add, key);
        // Every fifth row uses one buffer as source and destination, so a vector pass must load
        // its source pixels before it stores over them.
        const bool inPlace = iter % 5 == 0;
        BLTsetSimdLevel(kSimdScalar);
        // The scalar result is computed once and then serves as the expected row for all levels.
        // The same prepared f is used throughout, so what BLTfinishPrepare stores must not depend
        // on the level in force.
        want = inPlace ? src : dst;
        BLTfinishRowMask(f, want.data(), inPlace ? want.data() : src.data(), mask.data(), len);
        for (int32_t level : levels()) {
            BLTsetSimdLevel(level);
            out = inPlace ? src : dst;
            BLTfinishRowMask(f, out.data(), inPlace ? out.data() : src.data(), mask.data(), len);
            for (int i = 0; i < len; i++)
                ASSERT_EQ(out[i], want[i]) << "level " << level << " variant " << f.variant << " o " << o
                                           << " tone " << tone << " mask " << (int)mask[i] << " src " << std::hex
                                           << src[i] << " dst " << dst[i] << std::dec << " pixel " << i << " of "
                                           << len;
        }
    }
    BLTselectKernels();
}

TEST(Kernels, StepInit) {
    // The expected values are sign, whole step, fraction in 65536ths and accumulator. -3/2 splits
    // into sign -1, step -1 and fraction 32768: the whole part is cut towards zero and the
    // fraction is a magnitude. 1/3 gives 21845.33, rounded up to 21846. A zero numerator, or a
    // denominator of zero or less, clears everything, the sign too.
    struct {
        int32_t num, den;
        BLTstep want;
    } cases[] = {
        {-3, 2, {-1, -1, 32768, 0}}, {7, 65536, {1, 0, 7, 0}},   {65536 * 3 + 5, 65536, {1, 3, 5, 0}},
        {1, 3, {1, 0, 21846, 0}},    {5, 0, {0, 0, 0, 0}},       {5, -2, {0, 0, 0, 0}},
        {0, 7, {0, 0, 0, 0}},        {INT32_MIN, 1, {-1, INT32_MIN, 0, 0}},
    };
    for (auto& c : cases) {
        // Starting from nines shows a field that BLTstepInit leaves unwritten, above all in the
        // cases that expect zeros.
        BLTstep s{9, 9, 9, 9};
        BLTstepInit(&s, c.num, c.den);
        EXPECT_EQ(s.sign, c.want.sign) << c.num << "/" << c.den;
        EXPECT_EQ(s.step, c.want.step) << c.num << "/" << c.den;
        EXPECT_EQ(s.frac, c.want.frac) << c.num << "/" << c.den;
        EXPECT_EQ(s.acc, 0);
    }
}

TEST(Kernels, TableSlots) {
    for (int32_t i = 0; i < kKernelExtBase; i++)  // the extended slots: tests/effects
        EXPECT_EQ(BLTkernelsMMX[i], (i >= 8 && i < 16) ? &BLTdrawScaled : &BLTdraw) << i;
    EXPECT_EQ(BLTkernelAt(80), &BLTdraw);
    EXPECT_EQ(BLTkernelAt(-1), &BLTdraw);
    EXPECT_EQ(BLTkernelAt(9), &BLTdrawScaled);
    EXPECT_GE(BLTselectKernels(), kSimdScalar);
    // The other tests rely on this: calling BLTselectKernels undoes whatever level BLTsetSimdLevel
    // left behind.
    EXPECT_EQ(BLTsimdLevel(), BLTcpuLevel());
}

// Source column i is written with value i so that a destination row shows its samples.
std::vector<int32_t> sampledColumns(Rectangle d, Rectangle s, const Rectangle& clip, int dstW = 120) {
    makeSurf(1, 10, 1, 0);
    for (int i = 0; i < 10; i++) pixelsOf(1)[i] = 0xFF000000u | (uint32_t)i;
    // The filler cannot come from the source, whose pixels are 0xFF000000 to 0xFF000009, so a
    // column still holding it was not drawn and is reported as -1.
    makeSurf(2, dstW, 1, 0xDEADBEEF);
    // Without a current draw the kernel uses its default state, so the opaque source pixels arrive
    // unchanged and their low byte names the column.
    BLTcurDraw = nullptr;
    EXPECT_EQ(draw(2, d, &clip, 1, s, nullptr, 0xFFFFFF, true), 1);
    std::vector<int32_t> out;
    for (int x = 0; x < dstW; x++) out.push_back(pixelsOf(2)[x] == 0xDEADBEEF ? -1 : (int32_t)(pixelsOf(2)[x] & 0xFF));
    return out;
}

TEST(Kernels, ScaledSampling) {
    const Rectangle all{0, 0, 120, 1};
    auto up = sampledColumns({0, 0, 20, 1}, {0, 0, 10, 1}, all);
    for (int x = 0; x < 20; x++) EXPECT_EQ(up[x], x / 2) << x;
    EXPECT_EQ(up[20], -1);
    // Ten columns over three step by 3.33, so the samples fall at 0, 3.33 and 6.67 and are cut
    // down to 0, 3 and 6.
    auto down = sampledColumns({0, 0, 3, 1}, {0, 0, 10, 1}, all);
    EXPECT_EQ((std::vector<int32_t>{down[0], down[1], down[2], down[3]}), (std::vector<int32_t>{0, 3, 6, -1}));
    // A source whose right is below its left is walked backwards. The end is exclusive, so 9 to -1
    // covers columns 9 down to 0: x = 89 shows 9 and x = 98 shows 0.
    auto mir = sampledColumns({89, 0, 99, 1}, {9, 0, -1, 1}, all);
    for (int x = 89; x < 99; x++) EXPECT_EQ(mir[x], 98 - x) << x;
    EXPECT_EQ(mir[88], -1);
    EXPECT_EQ(mir[99], -1);
    // A clip edge inside D keeps the phase of the unclipped walk.
    auto full = sampledColumns({3, 0, 50, 1}, {0, 0, 10, 1}, all);
    // Column 17 is 14 steps into the walk, 14 * 10 / 47 = 2.98, so it must show source column 2. A
    // walk restarted at the clip edge would show 0.
    auto cut = sampledColumns({3, 0, 50, 1}, {0, 0, 10, 1}, {17, 0, 120, 1});
    for (int x = 0; x < 120; x++) EXPECT_EQ(cut[x], x < 17 ? -1 : full[x]) << x;
}

TEST(Kernels, ScaledSamplesOutsideTheSourceDrawNothing) {
    const Rectangle all{0, 0, 120, 1};
    // Source columns -5..4 one to one: the first five samples lie left of the surface.
    auto v = sampledColumns({0, 0, 10, 1}, {-5, 0, 5, 1}, all);
    for (int x = 0; x < 5; x++) EXPECT_EQ(v[x], -1) << x;
    for (int x = 5; x < 10; x++) EXPECT_EQ(v[x], x - 5) << x;
    // Right of the surface.
    v = sampledColumns({0, 0, 20, 1}, {5, 0, 15, 1}, all);
    for (int x = 0; x < 10; x++) EXPECT_EQ(v[x], 5 + x / 2) << x;
    for (int x = 10; x < 20; x++) EXPECT_EQ(v[x], -1) << x;
    // A destination far wider than the clip is walked from the clip edge.
    v = sampledColumns({-50, 0, 150, 1}, {0, 0, 10, 1}, all);
    // The step 3276.8 is cut to 3276 and the expected columns follow that loss: at x = 10, 60 *
    // 3276 >> 16 is 2, where exact arithmetic would give 3.
    for (int x = 0; x < 120; x++) ASSERT_EQ(v[x], (int32_t)(((x + 50) * (10 * 65536 / 200)) >> 16)) << x;
    // This width, 4294967294, does not fit in 32 bits. Ten columns spread over it give a step
    // below 1 / 65536, which becomes 0, so every visible pixel samples column 0.
    v = sampledColumns({INT32_MIN + 1, 0, INT32_MAX, 1}, {0, 0, 10, 1}, all);
    for (int x = 0; x < 120; x++) ASSERT_EQ(v[x], 0) << x;
}

TEST(Kernels, MissingSurfacesAndEmptyRects) {
    makeSurf(1, 4, 4, 1);
    makeSurf(2, 4, 4, 2);
    const Rectangle none{0, 0, 4, 4};
    const int32_t zero[4] = {};
    EXPECT_EQ(BLTdraw(2, &none, nullptr, zero, 5, &none, nullptr, zero, 0, 0, 0, nullptr, zero, 0, 0xFFFFFF), 0);
    EXPECT_EQ(BLTdraw(5000, &none, nullptr, zero, 1, &none, nullptr, zero, 0, 0, 0, nullptr, zero, 0, 0xFFFFFF), 0);
    EXPECT_EQ(BLTdrawScaled(2, &none, &none, zero, -1, &none, nullptr, zero, 0, 0, 0, nullptr, zero, 0, 0xFFFFFF), 0);
    // Empty after clipping: done, nothing touched, even with a missing surface.
    const Rectangle away{10, 10, 14, 14};
    // Emptiness is decided before the surfaces are looked up: surface 5 fails the call above but
    // not this one.
    EXPECT_EQ(BLTdraw(2, &none, nullptr, zero, 5, &none, &away, zero, 0, 0, 0, nullptr, zero, 0, 0xFFFFFF), 1);
    // A mirrored source is empty for the unscaled kernel.
    EXPECT_EQ(draw(2, {0, 0, 4, 4}, nullptr, 1, {3, 0, -1, 4}), 1);
    for (int i = 0; i < 16; i++) EXPECT_EQ(pixelsOf(2)[i], 2u);
    // Unclipped calls with rectangles past the surfaces stay inside them.
    const Rectangle big{-100, -100, 100, 100};
    // Both rectangles start at -100, so cutting them must shift source and destination together;
    // source pixel (0, 0) still lands on (0, 0) and all 16 pixels are replaced.
    EXPECT_EQ(BLTdraw(2, &big, nullptr, zero, 1, &big, nullptr, zero, 0, 0, 0, nullptr, zero, 0, 0xFFFFFF), 1);
    for (int i = 0; i < 16; i++) EXPECT_EQ(pixelsOf(2)[i], 1u);
}

TEST(Kernels, DrawingASurfaceOntoItself) {
    makeSurf(1, 8, 2, 0);
    for (int i = 0; i < 8; i++) pixelsOf(1)[i] = (uint32_t)i;
    CellRec st = drawState(true, 128, 1);
    BLTcurDraw = &st;
    EXPECT_EQ(draw(1, {0, 1, 0, 0}, nullptr, 1, {0, 0, 8, 1}), 1);
    // The second row was zero, so only the weighted source is left, as the model's MODw computes
    // it.
    for (int i = 0; i < 8; i++) EXPECT_EQ(pixelsOf(1)[8 + i], (uint32_t)MODw(i, 128)) << i;
    BLTcurDraw = nullptr;
}

// A row wider than the bounce buffer, drawn onto itself a little to the right or to
// the left: every pixel is finished from the source as it was before the draw.
TEST(Kernels, DrawingAWideRowOntoItself) {
    const int W = 3000;
    // The fields not set here keep the model's defaults, which have to match the state below:
    // constant opacity, no toning, no key.
    ModelDraw m;
    m.opacity = 128;
    m.blend = 1;
    // Shifts of 7 overlap nearly the whole row, one for each direction in which a careless copy
    // would read its own output. Shifts of 1500 make the two halves meet exactly without
    // overlapping.
    for (int shift : {7, -7, 1500, -1500}) {
        makeSurf(1, W, 1, 0);
        std::vector<uint32_t> before(W);
        // The multiplier is odd, so the product modulo 2^32 differs for each i and a pixel taken
        // from the wrong column is noticed.
        for (int i = 0; i < W; i++) before[i] = pixelsOf(1)[i] = (uint32_t)(i * 2654435761u);
        CellRec st = drawState(true, 128, 1);
        BLTcurDraw = &st;
        const int from = shift > 0 ? 0 : -shift, n = W - (shift > 0 ? shift : -shift);
        EXPECT_EQ(draw(1, {from + shift, 0, 0, 0}, nullptr, 1, {from, 0, from + n, 1}), 1);
        BLTcurDraw = nullptr;
        for (int i = 0; i < n; i++)
            ASSERT_EQ(pixelsOf(1)[from + shift + i], MODpixel(m, before[from + i], before[from + shift + i]))
                << shift << " " << i;
    }
}

// Every variant, scaled and unscaled, mirrored and clipped, at every SIMD level,
// against the model.
TEST(Kernels, DifferentialAgainstTheModel) {
    std::mt19937 rng(12345);
    // The standard leaves the sequence of uniform_int_distribution to the library, so the fixed
    // seed repeats a failure only with the same standard library.
    auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int SW = 37, SH = 23, DW = 70, DH = 41;
    std::vector<uint32_t> srcPx(SW * SH), dstPx(DW * DH);
    for (int32_t level : levels()) {
        BLTsetSimdLevel(level);
        int changed = 0;  // draws that wrote something: the comparison is not vacuous
        for (int iter = 0; iter < 640; iter++) {
            const uint32_t v = (uint32_t)iter % kFinVariants;
            // Variants run through in order, and each full round switches between the unscaled and
            // the scaled kernel, so each variant meets both.
            const bool scaled = (iter / kFinVariants) % 2 == 1;
            // Runs of clear, opaque and mixed alpha, so that whole vector blocks of each occur.
            for (size_t i = 0; i < srcPx.size();) {
                const int a = rnd(0, 2);
                for (size_t end = std::min(srcPx.size(), i + (size_t)rnd(1, 20)); i < end; i++) {
                    srcPx[i] = rng();
                    if (a == 0) srcPx[i] &= 0x00FFFFFF;
                    if (a == 1) srcPx[i] |= 0xFF000000;
                }
            }
            // Done after the alpha runs, which would otherwise alter the key's alpha byte and stop
            // it from matching.
            for (int i = 0; i < SW * SH; i += rnd(1, 9)) srcPx[i] = 0x80FF00FF;  // key-coloured pixels
            for (auto& p : dstPx) p = rng();
            makeSurf(1, SW, SH, 0);
            makeSurf(2, DW, DH, 0);
            std::copy(srcPx.begin(), srcPx.end(), pixelsOf(1));
            std::copy(dstPx.begin(), dstPx.end(), pixelsOf(2));
            ModelSurf ms{SW, SH, srcPx}, md{DW, DH, dstPx};

            ModelDraw m;
            const int32_t blend = (int32_t)((v >> kFinBlendShift) & 3);
            m.constOpacity = !(v & kFinSrcAlpha);
            m.blend = blend;
            // Blend 1 stops at 254 because at 255 it turns into blend 0, which is another variant
            // than the one this round is meant to test.
            m.opacity = blend == 0 ? rnd(1, 300) : (blend == 1 ? rnd(0, 254) : rnd(-5, 300));
            m.tone = (v & kFinTone) ? rnd(-10, 254) : rnd(255, 400);
            m.key = (v & kFinKey) ? 0x80FF00FF : 0xFFFFFF;
            int32_t add[4];
            // About half of the addends are large enough to leave the signed 16-bit range, so the
            // wrapping is compared with the model too.
            for (int c = 0; c < 4; c++) add[c] = m.add[c] = rnd(-70000, 70000) * (rnd(0, 1) ? 1 : 0) + rnd(-300, 300);
            if (rnd(0, 1)) add[3] = m.add[3] = 0;  // as the cell drawer passes it
            CellRec st = drawState(m.constOpacity, m.opacity, m.blend, m.tone);
            BLTcurDraw = &st;
            BLTfinish f;
            BLTfinishFromDraw(&f, &st, add, m.key);
            // Guards the coverage: if the settings chosen above collapsed into a simpler variant,
            // the comparison would still pass while v went untested.
            ASSERT_EQ(f.variant, v);

            Rectangle S{rnd(-10, SW - 8), rnd(-10, SH - 8), 0, 0};
            S.right = S.left + rnd(-3, 45);
            S.bottom = S.top + rnd(-3, 30);
            Rectangle D{rnd(-20, DW - 10), rnd(-20, DH - 10), 0, 0};
            D.right = D.left + rnd(-2, 90);
            D.bottom = D.top + rnd(-2, 50);
            // With these ranges the clip always spans at least columns 23 to 35 and rows 13 to 20,
            // so it is never empty, though it may reach past the surface.
            Rectangle clip{rnd(-5, DW / 3), rnd(-5, DH / 3), rnd(DW / 2, DW + 5), rnd(DH / 2, DH + 5)};
            if (scaled) {
                // Sources mirrored half of the time, reaching past the surface now and then.
                const int out = rnd(0, 3) == 0 ? 8 : 0;
                S.left = rnd(-out, SW - 1 + out);
                S.right = rnd(0, 1) ? rnd(S.left, SW + out) : rnd(-1 - out, S.left);
                S.top = rnd(-out, SH - 1 + out);
                S.bottom = rnd(0, 1) ? rnd(S.top, SH + out) : rnd(-1 - out, S.top);
                draw(2, D, &clip, 1, S, add, m.key, true);
                MODdrawScaled(md, ms, {D.left, D.top, D.right, D.bottom}, {clip.left, clip.top, clip.right, clip.bottom},
                              {S.left, S.top, S.right, S.bottom}, m);
            } else {
                const bool clipped = rnd(0, 1);
                // Right and bottom of D are random here while the model gets zeros, which also
                // checks that the unscaled kernel ignores them. Half of the draws have no clip, so
                // the kernel alone must keep a D that hangs over an edge inside the surface.
                draw(2, D, clipped ? &clip : nullptr, 1, S, add, m.key);
                ModelRect mc{clip.left, clip.top, clip.right, clip.bottom};
                MODdraw(md, ms, {D.left, D.top, 0, 0}, clipped ? &mc : nullptr, {S.left, S.top, S.right, S.bottom}, m);
            }
            changed += md.px != dstPx;
            for (int i = 0; i < DW * DH; i++)
                ASSERT_EQ(pixelsOf(2)[i], md.px[i]) << "level " << level << " variant " << v << " scaled " << scaled
                                                     << " pixel " << i % DW << "," << i / DW;
        }
        EXPECT_GT(changed, 200) << "level " << level;
    }
    BLTcurDraw = nullptr;
}

}  // namespace
