// The mask kernel: mask values from the weighted mask bytes, the factor they give in each
// blend and alpha source, the frame with its missing surfaces, and a masked cell drawn by
// the compositor. Expected pixels are worked by hand from the channel scaling
// S(c, k) = c * ((k + 1) / 2) / 128 and the factor k = max(m * (o + 1) - 1, 0) / 256.
#include "effects/mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cmdcall.h"
#include "graphics/blt.h"
#include "graphics/cell.h"
#include "graphics/drawcell.h"
#include "graphics/surface.h"

namespace {

constexpr uint32_t kNoKey = 0xFFFFFFu;

class MaskKernel : public ::testing::Test {
protected:
    void SetUp() override {
        DXGLfreeAll();
        BLTresetDefaultDraw();
        BLTcurDraw = &BLTdefaultDraw;  // the draw state the tests change
    }
    void TearDown() override {
        BLTcurDraw = nullptr;
        DXGLfreeAll();
    }
    static void make(int32_t n, int w, int h, uint32_t c) {
        ASSERT_EQ(DXGLcreateSurf((uint32_t)n, w, h, 0), 1);
        DXGLfillRect(n, nullptr, c);
    }
    static uint32_t& px(int32_t n, int x, int y) { return *DXGLpixel(DXGLsurf(n), x, y); }
    // Source 1 through mask 3 onto destination 2 at (dx, dy).
    static int32_t draw(const Rectangle& src, int32_t dx, int32_t dy, const int32_t w[4], uint32_t key = kNoKey,
                        const Rectangle* clip = nullptr, int32_t mask = 3) {
        const Rectangle d{dx, dy, 0, 0};
        return BLTmaskAlpha(2, &d, clip, nullptr, 1, &src, nullptr, nullptr, mask, 0, 0, w, nullptr, 0, key);
    }
    // One pixel s over d through a mask pixel, under the current draw state.
    static uint32_t one(uint32_t s, uint32_t d, uint32_t maskPx, const int32_t w[4]) {
        make(1, 1, 1, s);
        make(2, 1, 1, d);
        make(3, 1, 1, maskPx);
        EXPECT_EQ(draw({0, 0, 1, 1}, 0, 0, w), 1);
        return px(2, 0, 0);
    }
    static uint32_t grey(uint32_t c) { return 0xFF000000u | c << 16 | c << 8 | c; }
};

const int32_t kBlue[4] = {1, 0, 0, 0};
const int32_t kConst255[4] = {0, 0, 0, 255};

TEST_F(MaskKernel, SlotOfModeTwo) {
    EXPECT_EQ(BLTkernelAt(kKernelExtBase + kExtDrawMaskAlpha), &BLTmaskAlpha);
    EXPECT_EQ(kKernelExtBase + kExtDrawMaskAlpha, 34);
}

TEST_F(MaskKernel, MaskValues) {
    struct Case {
        uint32_t pixel;
        int32_t w[4];
        int32_t m;
    } cases[] = {
        {0x00000080u, {1, 0, 0, 0}, 128},       {0xFF0000FFu, {200, 0, 0, 0}, 0},  // 255 * 200 wraps to -14,536
        {0x00FFFFFFu, {127, 127, 127, 0}, 255},                                    // the partial sums saturate
        {0x00646464u, {1, 1, 1, 0}, 255},                                          // 300 clamps
        {0x00000037u, {-1, 0, 0, 255}, 200},                                       // 255 - B
        {0x00000037u, {65537, 0, 0, 0}, 0x37},                                     // only the low 16 bits weigh
        {0x00123456u, {0, 0, 0, 77}, 77},                                          // the constant alone
        {0xAB123456u, {0, 0, 0, 77}, 77},                                          // the alpha byte is never read
        {0x00102030u, {0, 1, 0, 0}, 0x20},      {0x00102030u, {0, 0, 2, -5}, 0x1B},
    };
    for (const Case& c : cases) {
        int16_t w[4];
        for (int i = 0; i < 4; i++) w[i] = (int16_t)c.w[i];
        EXPECT_EQ(BLTmaskValue(c.pixel, w), c.m) << std::hex << c.pixel << " " << c.w[0];
    }
}

TEST_F(MaskKernel, ConstantOpacityPlainBlendMixesByMaskValueLessOne) {
    // Mask value 128 gives k = 127: 200 over 100 gives 100 + 50.
    EXPECT_EQ(one(grey(200), grey(100), 128, kBlue), 0xFE969696u);
    // Blue 0 or 1 gives k = 0: the destination stays.
    EXPECT_EQ(one(grey(200), grey(100), 0x00FFFF00u, kBlue), grey(100));
    EXPECT_EQ(one(grey(200), grey(100), 0x00FFFF01u, kBlue), grey(100));
    // A uniform 255 gives k = 254, never a plain copy: 200 over 100 gives 198, white over
    // white 254.
    EXPECT_EQ(one(0xC8C8C8C8u, 0x64646464u, 0, kConst255), 0xC6C6C6C6u);
    EXPECT_EQ(one(0xFFFFFFFFu, 0xFFFFFFFFu, 0, kConst255), 0xFEFEFEFEu);
    // Blend 1 at opacity 128 with mask 255: k = (255 * 129 - 1) / 256 = 128: 200/2 + 100/2.
    BLTdefaultDraw.blendMode = 1;
    BLTdefaultDraw.opacity = 128;
    EXPECT_EQ(one(grey(200), grey(100), 0, kConst255), 0xFE969696u);
}

TEST_F(MaskKernel, SourceAlphaScaledByMaskThenOpacity) {
    BLTdefaultDraw.drawFlags = 0x10001;  // bit 1 clear: per-pixel alpha
    // Alpha 0 leaves the destination whatever the mask.
    EXPECT_EQ(one(0x00FFFFFFu, 0x11223344u, 0, kConst255), 0x11223344u);
    // Alpha 128 under mask 128: j = 63, k = 62: 255 * 31 / 128 = 61, alpha 128 * 31 / 128 = 31.
    EXPECT_EQ(one(0x80FFFFFFu, 0, 128, kBlue), 0x1F3D3D3Du);
    // Alpha 255 under mask 255 at opacity 255: k = 253.
    EXPECT_EQ(one(0xFFFFFFFFu, 0xFF000000u, 0, kConst255), 0xFEFDFDFDu);
}

TEST_F(MaskKernel, AddAndSubtractBlends) {
    // Mask 65 at opacity 255: k = 64, S(200, 64) = 50.
    BLTdefaultDraw.blendMode = 2;
    EXPECT_EQ(one(grey(200), grey(100), 65, kBlue), 0xFF969696u);
    EXPECT_EQ(one(grey(200), grey(100), 1, kBlue), grey(100));
    BLTdefaultDraw.blendMode = 3;
    EXPECT_EQ(one(0x00C8C8C8u, 0x64646464u, 65, kBlue), 0x64323232u);
    EXPECT_EQ(one(grey(200), grey(100), 0, kBlue), grey(100));
}

TEST_F(MaskKernel, KeyedSourcePixelsAndRegisteredMask) {
    make(1, 3, 1, 0);
    px(1, 0, 0) = 0xFF00FF00u;
    px(1, 1, 0) = 0xFFFFFFFFu;
    px(1, 2, 0) = 0xFFFFFFFFu;
    make(2, 4, 1, 0xFF000000u);
    make(3, 3, 1, 0);
    px(3, 0, 0) = 0xFF;  // under the keyed pixel: nothing drawn all the same
    px(3, 1, 0) = 0x00;
    px(3, 2, 0) = 0xFF;
    ASSERT_EQ(draw({0, 0, 3, 1}, 1, 0, kBlue, 0xFF00FF00u), 1);
    EXPECT_EQ(px(2, 0, 0), 0xFF000000u);
    EXPECT_EQ(px(2, 1, 0), 0xFF000000u);  // keyed
    EXPECT_EQ(px(2, 2, 0), 0xFF000000u);  // mask 0
    EXPECT_EQ(px(2, 3, 0), 0xFEFDFDFDu);  // mask 255: k = 254 over black
}

TEST_F(MaskKernel, FrameClipsAndMissingSurfaces) {
    make(1, 4, 4, 0xFFFFFFFFu);
    make(2, 4, 4, 0xFF000000u);
    // Clipped to nothing: 1, and the surfaces are not looked at.
    const Rectangle clip{0, 0, 1, 1};
    EXPECT_EQ(draw({0, 0, 4, 4}, 2, 2, kConst255, kNoKey, &clip, 9), 1);
    // A missing mask, source or destination: 0 and nothing drawn.
    EXPECT_EQ(draw({0, 0, 4, 4}, 0, 0, kConst255, kNoKey, nullptr, 9), 0);
    EXPECT_EQ(draw({0, 0, 4, 4}, 0, 0, kConst255, kNoKey, nullptr, 5000), 0);
    EXPECT_EQ(px(2, 0, 0), 0xFF000000u);
    make(3, 4, 4, 0);
    const Rectangle d{0, 0, 0, 0}, s{0, 0, 4, 4};
    EXPECT_EQ(BLTmaskAlpha(2, &d, nullptr, nullptr, 7, &s, nullptr, nullptr, 3, 0, 0, kConst255, nullptr, 0, kNoKey),
              0);
    EXPECT_EQ(BLTmaskAlpha(7, &d, nullptr, nullptr, 1, &s, nullptr, nullptr, 3, 0, 0, kConst255, nullptr, 0, kNoKey),
              0);
    // A reversed source rectangle (a mirrored cell) draws nothing.
    EXPECT_EQ(draw({4, 0, 0, 4}, 0, 0, kConst255), 1);
    EXPECT_EQ(px(2, 0, 0), 0xFF000000u);
    // The clip moves the source's edges with the destination's.
    make(3, 4, 4, 0);
    px(1, 1, 1) = 0xFF808080u;
    px(3, 1, 1) = 0xFF;
    const Rectangle clip2{2, 2, 3, 3};
    EXPECT_EQ(draw({0, 0, 4, 4}, 1, 1, kBlue, kNoKey, &clip2), 1);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(px(2, x, y), x == 2 && y == 2 ? 0xFE7F7F7Fu : 0xFF000000u) << x << "," << y;
}

TEST_F(MaskKernel, MaskSmallerThanTheSourceDrawsOnlyOverIt) {
    make(1, 6, 6, 0xFFFFFFFFu);
    make(2, 6, 6, 0xFF000000u);
    make(3, 2, 3, 0xFF);  // covers columns 0-1, rows 0-2 of the source
    EXPECT_EQ(draw({0, 0, 6, 6}, 0, 0, kBlue), 1);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++) EXPECT_EQ(px(2, x, y), x < 2 && y < 3 ? 0xFEFDFDFDu : 0xFF000000u) << x << "," << y;
}

TEST_F(MaskKernel, CellInModeTwoThroughTheCompositor) {
    ASSERT_EQ(DXGLcreateSurf(1, 4, 1, kSurfHeap), 1);
    DXGLfillRect(1, nullptr, 0xFFC8C8C8u);
    ASSERT_EQ(DXGLcreateSurf(2, 8, 1, kSurfHeap), 1);
    DXGLfillRect(2, nullptr, 0xFF646464u);
    ASSERT_EQ(DXGLcreateSurf(3, 4, 1, kSurfHeap), 1);
    for (int x = 0; x < 4; x++) px(3, x, 0) = (uint32_t)(x * 64 + 1);  // blue 1, 65, 129, 193
    CellRec* c = CELLallocContext(4);
    c->shown = 1;
    c->srcSurface = 1;
    c->dstSurface = 2;
    c->srcW = 4;
    c->srcH = 1;
    c->posX = 2;
    BLTcurDraw = nullptr;
    CALLcmd("CExtDraw", {4, kExtDrawMaskAlpha});
    CALLcmd("CExtPrm", {4, 0, 3, 0});
    CALLcmd("CExtPrm", {4, 1, 1, 0});
    FRMdrawCell(2, 4, nullptr);
    // k = 0, 64, 128, 192 over 100: 200 * ((k + 1) / 2) / 128 + 100 * ((256 - k) / 2) / 128,
    // the alpha bytes 255 over 255 mixing to 254.
    const uint32_t want[8] = {0xFF646464u, 0xFF646464u, 0xFF646464u, 0xFE7D7D7Du,
                              0xFE969696u, 0xFEAFAFAFu, 0xFF646464u, 0xFF646464u};
    for (int x = 0; x < 8; x++) EXPECT_EQ(px(2, x, 0), want[x]) << x;
}

// Random pixels against the Part's formula, in both alpha sources and the two mixing
// blends at a few opacities.
TEST_F(MaskKernel, RandomPixelsMatchTheFormula) {
    auto S = [](int32_t c, int32_t k) { return k == 0 ? 0 : k == 255 ? c : c * ((k + 1) / 2) / 128; };
    auto scale = [](int32_t a, int32_t b) { return std::max(a * b - 1, 0) / 256; };
    constexpr int N = 64;
    make(1, N, N, 0);
    make(2, N, N, 0);
    make(3, N, N, 0);
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 1; };
    for (int32_t flags : {0x10003, 0x10001})
        for (int32_t blend : {0, 1})
            for (int32_t opacity : {255, 200, 37}) {
                std::vector<uint32_t> s(N * N), d(N * N), m(N * N);
                for (int i = 0; i < N * N; i++) {
                    s[i] = next() ^ (next() << 16);
                    d[i] = next() ^ (next() << 16);
                    m[i] = next() & 0xFF;
                    px(1, i % N, i / N) = s[i];
                    px(2, i % N, i / N) = d[i];
                    px(3, i % N, i / N) = m[i];
                }
                BLTdefaultDraw.drawFlags = (uint32_t)flags;
                BLTdefaultDraw.blendMode = blend;
                BLTdefaultDraw.opacity = opacity;
                ASSERT_EQ(draw({0, 0, N, N}, 0, 0, kBlue), 1);
                const int32_t o = blend == 0 || (blend == 1 && opacity == 255) ? 255 : opacity;
                for (int i = 0; i < N * N; i++) {
                    const int32_t mv = (int32_t)m[i];
                    const int32_t k = (flags & 2) ? scale(mv, o + 1) : scale(scale((int32_t)(s[i] >> 24), mv), o + 1);
                    uint32_t want = 0;
                    for (int c = 0; c < 4; c++) {
                        const int32_t sc = (int32_t)((s[i] >> (8 * c)) & 0xFF),
                                      dc = (int32_t)((d[i] >> (8 * c)) & 0xFF);
                        want |= (uint32_t)std::min(S(sc, k) + S(dc, 255 - k), 255) << (8 * c);
                    }
                    ASSERT_EQ(px(2, i % N, i / N), want) << flags << " " << blend << " " << opacity << " at " << i;
                }
            }
}

}  // namespace
