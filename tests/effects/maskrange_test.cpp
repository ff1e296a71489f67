// The range-gated mask kernel (mode 34) and the mask kernel with a mask origin (mode 35):
// the gate's bounds, the common finish of drawn pixels, the mask window registered to
// the given source rectangle, the cases equal to BLTdraw and to mode 2, and hostile
// origins and surfaces.
#include <gtest/gtest.h>
#include <initializer_list>
#include <random>
#include "base/checked.h"
#include "cmdcall.h"
#include "effects/mask.h"
#include "effects/maskrange.h"
#include "graphics/blt.h"
#include "graphics/cell.h"
#include "graphics/drawcell.h"
#include "graphics/surface.h"

namespace {

constexpr uint32_t kNoKey = 0xFFFFFFu;
constexpr uint32_t kBack = 0xFF646464u;
uint32_t srcPx(int x, int y) { return 0xC0000000u | (uint32_t)(200 - y) << 16 | (uint32_t)(100 + y) << 8 | (uint32_t)(x * 7); }

class MaskRange : public ::testing::Test {
protected:
    void SetUp() override {
        DXGLfreeAll();
        CELLfreeAll();
        BLTresetDefaultDraw();
        // Source 1: 32 x 4 pixels; destinations 2 and 4: 40 x 8; mask 3: blue = 8 x.
        ASSERT_EQ(DXGLcreateSurf(1, 32, 4, 0), 1);
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 32; x++) px(1, x, y) = srcPx(x, y);
        for (int n : {2, 4}) {
            ASSERT_EQ(DXGLcreateSurf(n, 40, 8, 0), 1);
            DXGLfillRect(n, nullptr, kBack);
        }
        ASSERT_EQ(DXGLcreateSurf(3, 32, 4, 0), 1);
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 32; x++) px(3, x, y) = 0xAB000000u | (uint32_t)(8 * x);
        BLTcurDraw = &BLTdefaultDraw;
    }
    void TearDown() override {
        BLTcurDraw = nullptr;
        DXGLfreeAll();
        CELLfreeAll();
    }
    static uint32_t& px(int n, int x, int y) { return *DXGLpixel(DXGLsurf(n), x, y); }
    static int32_t range(std::initializer_list<int32_t> p, int32_t dst = 2, int32_t mask = 3, uint32_t key = kNoKey) {
        int32_t v[7] = {};
        int i = 0;
        for (int32_t x : p) v[i++] = x;
        const Rectangle d{4, 2, 0, 0}, s{0, 0, 32, 4}, b{0, 0, 32, 4}, clip{0, 0, 40, 8};
        return BLTmaskRange(dst, &d, &clip, nullptr, 1, &s, &b, nullptr, mask, 0, 0, v, nullptr, 0, key);
    }
    // Both destinations cleared, then the draw state every kernel reads.
    static void drawState(uint32_t flags, int32_t blend, int32_t opacity, int32_t tone = 255) {
        DXGLfillRect(2, nullptr, kBack);
        DXGLfillRect(4, nullptr, kBack);
        BLTdefaultDraw.drawFlags = flags;
        BLTdefaultDraw.blendMode = blend;
        BLTdefaultDraw.opacity = opacity;
        BLTdefaultDraw.tone = tone;
    }
    static void expectSame(const char* what) {
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 40; x++) ASSERT_EQ(px(2, x, y), px(4, x, y)) << what << " at " << x << "," << y;
    }
    // Column x of the source is drawn (at x + 4) exactly when drawn(8 x) holds.
    template <class F>
    static void expectGate(F drawn, const char* what) {
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 32; x++)
                ASSERT_EQ(px(2, x + 4, y + 2), drawn(8 * x) ? srcPx(x, y) : kBack) << what << " m " << 8 * x;
    }
};

TEST_F(MaskRange, TableSlots) {
    EXPECT_EQ(BLTkernelAt(kKernelExtBase + kExtDrawMaskRange), &BLTmaskRange);
    EXPECT_EQ(BLTkernelAt(kKernelExtBase + kExtDrawMaskAlphaAt), &BLTmaskAlphaAt);
    EXPECT_EQ(kKernelExtBase + kExtDrawMaskRange, 66);
}

TEST_F(MaskRange, GateBounds) {
    // Constant opacity, blend 0: a drawn pixel is an exact copy of the source.
    struct Case {
        int32_t lo, hi, t;
        bool (*drawn)(int m);
    } cases[] = {
        {0, 128, 256, [](int m) { return m < 128; }},
        {128, 256, 1000, [](int m) { return m >= 128; }},
        {40, 41, 200, [](int m) { return m == 40 || m >= 200; }},
        {100, 50, 256, [](int) { return false; }},  // L >= U and T > 255: none
        {0, 0, -5, [](int) { return true; }},
        {INT32_MIN, INT32_MAX, INT32_MAX, [](int) { return true; }},
    };
    for (const Case& k : cases) {
        DXGLfillRect(2, nullptr, kBack);
        EXPECT_EQ(range({1, 0, 0, 0, k.lo, k.hi, k.t}), 1);
        expectGate(k.drawn, "gate");
    }
}

TEST_F(MaskRange, ThresholdAtOrBelowZeroIsThePlainDraw) {
    struct Case {
        uint32_t flags;
        int32_t blend, opacity, tone;
        uint32_t key;
    } cases[] = {
        {0x10003, 0, 255, 255, kNoKey}, {0x10001, 0, 255, 255, kNoKey}, {0x10003, 1, 128, 255, kNoKey},
        {0x10001, 2, 200, 90, kNoKey},  {0x10003, 3, 77, 255, srcPx(3, 1)},
    };
    int32_t toneAdd[4] = {30, 0, 60, 0};
    for (const Case& k : cases) {
        drawState(k.flags, k.blend, k.opacity, k.tone);
        const Rectangle d{4, 2, 0, 0}, s{0, 0, 32, 4}, b{0, 0, 32, 4}, clip{0, 0, 40, 8};
        const int32_t v[7] = {0, 0, 0, 0, 0, 0, 0};  // mask value 0 everywhere, T = 0
        BLTmaskRange(2, &d, &clip, nullptr, 1, &s, &b, nullptr, 3, 0, 0, v, toneAdd, 0, k.key);
        BLTdraw(4, &d, &clip, nullptr, 1, &s, &b, nullptr, 0, 0, 0, nullptr, toneAdd, 0, k.key);
        expectSame("T = 0");
    }
}

TEST_F(MaskRange, DrawnPixelsOnlyAreMixed) {
    // Blend 1 at opacity 128, drawn where m < 128: those mix, the others stay.
    BLTdefaultDraw.blendMode = 1;
    BLTdefaultDraw.opacity = 128;
    range({1, 0, 0, 0, 0, 128, 256});
    // Blue of the source at column 2 is 14 over 100: 14 * 64 / 128 + 100 * 64 / 128 = 57.
    EXPECT_EQ(px(2, 6, 2) & 0xFF, 57u);
    EXPECT_EQ(px(2, 4 + 16, 2), kBack);  // m = 128
    // A source pixel equal to the key is never drawn, whatever its mask value.
    DXGLfillRect(2, nullptr, kBack);
    BLTresetDefaultDraw();
    range({0, 0, 0, 0, 0, 0, 0}, 2, 3, srcPx(5, 1));
    EXPECT_EQ(px(2, 9, 3), kBack);
    EXPECT_EQ(px(2, 9, 2), srcPx(5, 0));
}

TEST_F(MaskRange, MissingOrSmallMasks) {
    // No mask surface: 0 and nothing drawn, though source and destination exist.
    for (int32_t m : {9, -1, 1008, 5000, INT32_MIN}) {
        EXPECT_EQ(range({0, 0, 0, 0, 0, 0, 0}, 2, m), 0) << m;
        EXPECT_EQ(px(2, 4, 2), kBack);
    }
    // A mask smaller than the source: the pixels past it are not drawn.
    ASSERT_EQ(DXGLcreateSurf(5, 3, 2, 0), 1);
    EXPECT_EQ(range({0, 0, 0, 0, 0, 0, 0}, 2, 5), 1);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 32; x++) ASSERT_EQ(px(2, x + 4, y + 2), x < 3 && y < 2 ? srcPx(x, y) : kBack) << x << "," << y;
}

class MaskAt : public MaskRange {
protected:
    static int32_t at(int32_t ox, int32_t oy, std::initializer_list<int32_t> w, int32_t dst = 2, int32_t mask = 3,
                      const Rectangle& s = Rectangle{0, 0, 32, 4}, const Rectangle& d = Rectangle{4, 2, 0, 0}) {
        int32_t v[6] = {0, 0, 0, 0, ox, oy};
        int i = 0;
        for (int32_t x : w) v[i++] = x;
        const Rectangle clip{0, 0, 40, 8}, b{0, 0, DXGLsurf(1)->width, DXGLsurf(1)->height};
        return BLTmaskAlphaAt(dst, &d, &clip, nullptr, 1, &s, &b, nullptr, mask, 0, 0, v, nullptr, 0, kNoKey);
    }
};

TEST_F(MaskAt, OriginAtTheSourceTopLeftIsModeTwo) {
    struct Case {
        uint32_t flags;
        int32_t blend, opacity;
    } cases[] = {{0x10003, 0, 255}, {0x10001, 0, 255}, {0x10003, 1, 100}, {0x10001, 2, 255}, {0x10003, 3, 180}};
    const Rectangle s{3, 1, 30, 4}, d{6, 3, 0, 0};
    for (const Case& k : cases) {
        drawState(k.flags, k.blend, k.opacity);
        EXPECT_EQ(at(3, 1, {1, 0, 0, 10}, 2, 3, s, d), 1);
        const int32_t w[4] = {1, 0, 0, 10};
        const Rectangle clip{0, 0, 40, 8}, b{0, 0, 32, 4};
        BLTmaskAlpha(4, &d, &clip, nullptr, 1, &s, &b, nullptr, 3, 0, 0, w, nullptr, 0, kNoKey);
        expectSame("origin at the source");
    }
}

TEST_F(MaskAt, NeverAPlainCopyEvenAtFullMask) {
    // Weights (0, 0, 0, 255): k = 254 everywhere; blue 200 over 100 gives 198.
    px(1, 0, 0) = 0xFFC8C8C8u;
    at(50, 50, {0, 0, 0, 255}, 2, 3, Rectangle{0, 0, 1, 1});
    EXPECT_EQ(px(2, 4, 2), kBack);  // an origin outside the 32 x 4 mask draws nothing
    DXGLfillRect(2, nullptr, kBack);
    ASSERT_EQ(DXGLcreateSurf(6, 100, 100, 0), 1);
    at(50, 50, {0, 0, 0, 255}, 2, 6, Rectangle{0, 0, 1, 1});
    EXPECT_EQ(px(2, 4, 2), 0xFEC6C6C6u);
}

TEST_F(MaskAt, WindowRegisteredToTheGivenSourceRectangle) {
    // Source (100, 50)-(164, 114) with origin (10, 20); the clip takes the first 5
    // columns and 3 rows, so source pixel (105, 53) is drawn first, through mask pixel
    // (15, 23): the only lit one.
    ASSERT_EQ(DXGLcreateSurf(7, 200, 150, 0), 1);
    DXGLfillRect(7, nullptr, 0xFFC8C8C8u);
    ASSERT_EQ(DXGLcreateSurf(8, 100, 100, 0), 1);
    px(8, 15, 23) = 0xFF;
    px(8, 14, 23) = px(8, 15, 22) = 0x80;  // the neighbours, clipped away
    ASSERT_EQ(DXGLcreateSurf(9, 64, 64, 0), 1);
    DXGLfillRect(9, nullptr, kBack);
    const Rectangle s{100, 50, 164, 114}, d{-5, -3, 0, 0}, clip{0, 0, 64, 64}, b{0, 0, 200, 150};
    const int32_t v[6] = {1, 0, 0, 0, 10, 20};
    EXPECT_EQ(BLTmaskAlphaAt(9, &d, &clip, nullptr, 7, &s, &b, nullptr, 8, 0, 0, v, nullptr, 0, kNoKey), 1);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) ASSERT_EQ(px(9, x, y), x == 0 && y == 0 ? 0xFEC6C6C6u : kBack) << x << "," << y;
}

TEST_F(MaskAt, WindowPartlyOffTheMaskAndHostileOrigins) {
    // Origin (-2, 1): source column x reads mask column x - 2, row y reads y + 1; the
    // source pixels without a mask pixel are not drawn.
    at(-2, 1, {0, 0, 0, 255});
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 32; x++) {
            const bool covered = x >= 2 && y < 3;
            ASSERT_EQ(px(2, x + 4, y + 2) != kBack, covered) << x << "," << y;
        }
    for (int32_t o : {INT32_MIN, INT32_MAX, -33, 32, 1 << 30}) {
        DXGLfillRect(2, nullptr, kBack);
        EXPECT_EQ(at(o, 0, {0, 0, 0, 255}), 1);
        EXPECT_EQ(at(0, o, {0, 0, 0, 255}), 1);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 40; x++) ASSERT_EQ(px(2, x, y), kBack) << o;
    }
    EXPECT_EQ(at(0, 0, {1}, 2, 4000), 0);
}

TEST_F(MaskAt, CellsInModes34And35ThroughTheCompositor) {
    BLTcurDraw = nullptr;
    CellRec* c = CELLallocContext(5);
    c->shown = 1;
    c->srcSurface = 1;
    c->srcW = 32;
    c->srcH = 4;
    c->posX = 4;
    c->posY = 2;
    CALLcmd("CExtDraw", {5, kExtDrawMaskRange});
    for (auto [slot, v] : {std::pair{0, 3}, {1, 1}, {5, 0}, {6, 64}, {7, 240}}) CALLcmd("CExtPrm", {5, slot, v, 0});
    FRMdrawCell(2, 5, nullptr);
    expectGate([](int m) { return m < 64 || m >= 240; }, "mode 34 cell");
    // Mode 35 with the origin at the source's left and top, as mode 2 would draw.
    DXGLfillRect(2, nullptr, kBack);
    CALLcmd("CExtDraw", {5, kExtDrawMaskAlphaAt});
    CALLcmd("CExtPrm", {5, 5, 0, 0});
    CALLcmd("CExtPrm", {5, 6, 0, 0});
    FRMdrawCell(2, 5, nullptr);
    CALLcmd("CExtDraw", {5, kExtDrawMaskAlpha});
    FRMdrawCell(4, 5, nullptr);
    expectSame("mode 35 cell");
    EXPECT_NE(px(2, 10, 3), kBack);
}

TEST_F(MaskAt, HostileParametersStayInBounds) {
    std::mt19937 rng(9);
    const int32_t vals[] = {0, 1, -1, 31, 32, 255, 256, INT32_MAX, INT32_MIN, 1 << 20};
    auto pick = [&] { return WRAPadd(vals[rng() % (sizeof vals / sizeof vals[0])], (int32_t)(rng() % 3) - 1); };
    for (int i = 0; i < 2000; i++) {
        const Rectangle s{pick(), pick(), pick(), pick()}, d{pick(), pick(), pick(), pick()};
        const Rectangle clip{pick(), pick(), pick(), pick()};
        int32_t v[7];
        for (int32_t& x : v) x = pick();
        const int32_t src = i % 4 ? 1 : 2, mask = i % 3 ? 3 : 2;  // drawn onto itself now and then
        BLTdefaultDraw.blendMode = (int32_t)(rng() % 4);
        BLTmaskRange(2, &d, i % 2 ? &clip : nullptr, nullptr, src, &s, nullptr, nullptr, mask, 0, 0, v, nullptr, 0,
                     kNoKey);
        BLTmaskAlphaAt(2, &d, i % 2 ? &clip : nullptr, nullptr, src, &s, nullptr, nullptr, mask, 0, 0, v, nullptr, 0,
                       kNoKey);
    }
}

}  // namespace

namespace {
TEST(MaskValues, RowFormAgreesWithThePixelForm) {
    std::mt19937 rng(13);
    const int16_t special[] = {0, 1, -1, 127, 128, 200, 255, 256, -256, 32767, -32768};
    uint32_t px[37];
    uint8_t out[37];
    for (int round = 0; round < 3000; round++) {
        int16_t w[4];
        for (int16_t& x : w) x = rng() % 2 ? special[rng() % 11] : (int16_t)rng();
        for (uint32_t& p : px) p = (uint32_t)rng();
        const int n = (int)(rng() % 38);
        BLTmaskValues(px, w, out, n);
        for (int i = 0; i < n; i++)
            ASSERT_EQ(out[i], BLTmaskValue(px[i], w)) << std::hex << px[i] << " " << w[0] << " " << w[1] << " " << w[2]
                                                      << " " << w[3];
    }
}
}  // namespace
