// The mosaic kernel through the compositor: the tile grid's phase and size, the tile
// test, sampling from a surface or from the destination, and hostile parameters.
#include <gtest/gtest.h>
#include <initializer_list>
#include "cmdcall.h"
#include "effects/mosaic.h"
#include "files/random.h"
#include "graphics/blt.h"
#include "graphics/cell.h"
#include "graphics/drawcell.h"
#include "graphics/surface.h"
#include "kernelcell.h"

namespace {

constexpr uint32_t kBack = 0x11111111u;
uint32_t srcPx(int x, int y) { return 0xFF000000u | (uint32_t)y << 8 | (uint32_t)x; }

class Mosaic : public ::testing::Test {
protected:
    CellRec* c = nullptr;
    void SetUp() override {
        DXGLfreeAll();
        CELLfreeAll();
        ASSERT_EQ(DXGLcreateSurf(1, 16, 16, 0), 1);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) *DXGLpixel(DXGLsurf(1), x, y) = srcPx(x, y);
        ASSERT_EQ(DXGLcreateSurf(2, 40, 40, 0), 1);
        DXGLfillRect(2, nullptr, kBack);
        c = CELLallocContext(3);
        c->shown = 1;
        c->srcSurface = 1;
        c->srcW = 16;
        c->srcH = 16;
        c->posX = 10;
        c->posY = 10;
        c->originX = 3;  // the mosaic ignores the origin and the scale
        c->scaleX = 3.0f;
        CALLcmd("CExtDraw", {3, kExtDrawMosaic});
        // Sample the source, tiles 8 x 8 from offset 0, outside tiles filled, a 1 x 1 window.
        params(1, {0, 0, 8, 8, 1, 0x12345678, 0, 0, 1, 1, 1, 1});
        RNDstate = 99;
    }
    void TearDown() override {
        DXGLfreeAll();
        CELLfreeAll();
    }
    static uint32_t px(int x, int y) { return *DXGLpixel(DXGLsurf(2), x, y); }
    static void params(int32_t slot0, std::initializer_list<int32_t> v) {
        CALLcmd("CExtPrm", {3, 0, slot0, 0});
        kcExtPrm(3, 1, v);
    }
    void draw() { FRMdrawCell(2, 3, nullptr); }
    // The generator advanced once for each of n filled tiles since SetUp.
    static void expectDraws(int n) {
        const uint32_t now = RNDstate;
        RNDstate = 99;
        for (int i = 0; i < n; i++) RNDnext(1);
        EXPECT_EQ(RNDstate, now) << n << " draws";
    }
};

TEST_F(Mosaic, TableSlot) { EXPECT_EQ(BLTkernelAt(kKernelExtBase + kExtDrawMosaic), &BLTmosaic); }

TEST_F(Mosaic, TilesCentredOnTheSourceEdgesWithAnExtraColumnAndRow) {
    draw();
    // (16 + 4 + 7) / 8 + 1 = 4 columns and rows, the first reaching 4 pixels above and
    // left of the cell's position; tiles past the source take its last pixels.
    EXPECT_EQ(px(5, 5), kBack);
    EXPECT_EQ(px(6, 6), srcPx(0, 0));
    EXPECT_EQ(px(13, 13), srcPx(0, 0));
    EXPECT_EQ(px(14, 6), srcPx(8, 0));
    EXPECT_EQ(px(22, 14), srcPx(15, 8));
    EXPECT_EQ(px(37, 37), srcPx(15, 15));
    EXPECT_EQ(px(38, 38), kBack);
    expectDraws(16);
    // Opacity and tone play no part: the tiles are the sampled colours, fully opaque.
    DXGLfillRect(2, nullptr, kBack);
    c->opacity = 128;
    c->tone = 0;
    c->blendMode = 1;
    draw();
    EXPECT_EQ(px(14, 6), srcPx(8, 0));
}

TEST_F(Mosaic, GridPhaseAndOddTiles) {
    params(1, {4, 0, 8, 8, 1, 0x12345678, 0, 0, 1, 1, 1, 1});
    draw();
    EXPECT_EQ(px(9, 6), kBack);  // offset 4: the first column starts at the cell's x
    EXPECT_EQ(px(10, 6), srcPx(4, 0));
    EXPECT_EQ(px(18, 6), srcPx(12, 0));
    EXPECT_EQ(px(33, 6), srcPx(15, 0));  // columns at 4, 12, 20: three
    EXPECT_EQ(px(34, 6), kBack);
    // W = 5: each tile spans two pixels either side of its centre.
    DXGLfillRect(2, nullptr, kBack);
    params(1, {0, 0, 5, 8, 1, 0x12345678, 0, 0, 1, 1, 1, 1});
    draw();
    EXPECT_EQ(px(7, 10), kBack);
    EXPECT_EQ(px(8, 10), srcPx(0, 0));
    EXPECT_EQ(px(12, 10), srcPx(0, 0));
    EXPECT_EQ(px(13, 10), srcPx(5, 0));
}

TEST_F(Mosaic, TileTestAndOutsideRules) {
    // The comparison with the key is always made: a centre pixel of 0x00FFFFFF skips its
    // tile under "no key".
    *DXGLpixel(DXGLsurf(1), 8, 8) = 0x00FFFFFFu;
    params(1, {0, 0, 8, 8, 0, 0x12345678, 0, 0, 1, 1, 1, 1});
    draw();
    EXPECT_EQ(px(14, 14), kBack);  // tile (1, 1)
    EXPECT_EQ(px(6, 14), srcPx(0, 8));
    EXPECT_EQ(px(22, 6), kBack);  // centre outside, rule 0: skipped
    EXPECT_EQ(px(6, 22), kBack);
    expectDraws(3);
    // Negative rule: outside tiles take the key test, here on no pixel (off the surface).
    params(1, {0, 0, 8, 8, -1, 0x12345678, 0, 0, 1, 1, 1, 1});
    draw();
    EXPECT_EQ(px(22, 6), srcPx(15, 0));
    // The excluded colour is never chosen: a window of only that colour fills nothing.
    DXGLfillRect(2, nullptr, kBack);
    params(1, {0, 0, 8, 8, 1, (int32_t)srcPx(0, 0), 0, 0, 1, 1, 1, 1});
    draw();
    EXPECT_EQ(px(6, 6), kBack);
    EXPECT_EQ(px(14, 6), srcPx(8, 0));
}

TEST_F(Mosaic, SamplingTheDestinationSeesTilesAlreadyFilled) {
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++) *DXGLpixel(DXGLsurf(2), x, y) = 0xAA000000u | (uint32_t)y << 8 | (uint32_t)x;
    // Window 8 to the left of each centre: tile (0, 0) samples (2, 10), then tile (1, 0)
    // samples (10, 10), which tile (0, 0) has just filled.
    params(2, {0, 0, 8, 8, 1, 0x12345678, -8, 0, 1, 1, 1, 1});
    draw();
    EXPECT_EQ(px(6, 6), 0xAA000A02u);
    EXPECT_EQ(px(14, 6), 0xAA000A02u);
}

TEST_F(Mosaic, HostileParametersEndAndStayInsideTheSurfaces) {
    for (auto p : {std::initializer_list<int32_t>{0, 0, 0, 8}, {0, 0, 8, -8}, {0, 0, 8, 8, 1, 0, 0, 0, 1, 1, 0, 1},
                   {0, 0, 8, 8, 1, 0, 0, 0, 1, 1, 1, -1}, {0, 0, 8, 8, 1, 0, 0, 0, 0, 5, 1, 1}}) {
        params(1, p);
        draw();
    }
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++) ASSERT_EQ(px(x, y), kBack);
    // A huge window reads a bounded number of samples, all inside the surface.
    params(1, {0, 0, 8, 8, 1, 0x12345678, INT32_MIN / 2, INT32_MIN / 2, INT32_MAX, INT32_MAX, 1, 1});
    draw();
    EXPECT_NE(px(6, 6), kBack);
    // A sample surface smaller than the source rectangle, and none at all.
    ASSERT_EQ(DXGLcreateSurf(5, 2, 2, 0), 1);
    DXGLfillRect(5, nullptr, 0xFF0000FFu);
    params(5, {0, 0, 8, 8, 1, 0x12345678, 0, 0, 1, 1, 1, 1});
    draw();
    EXPECT_EQ(px(37, 37), 0xFF0000FFu);
    DXGLfillRect(2, nullptr, kBack);
    params(77, {0, 0, 8, 8, 1, 0x12345678, 0, 0, 1, 1, 1, 1});
    draw();
    EXPECT_EQ(px(6, 6), kBack);
    // A grid of billions of 1-pixel tiles is cut to the tiles that meet the clip.
    c->srcW = c->srcH = INT32_MAX;
    params(1, {0, 0, 1, 1, 1, 0x12345678, 0, 0, 1, 1, 1, 1});
    draw();
    EXPECT_EQ(px(10, 10), srcPx(0, 0));
    EXPECT_EQ(px(39, 39), srcPx(15, 15));
    EXPECT_EQ(px(9, 9), kBack);
    // The same with a clip rectangle far larger than the destination, called directly.
    const Rectangle huge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    const int32_t ones[12] = {0, 0, 1, 1, 1, 0x12345678, 0, 0, 1, 1, 1, 1};
    BLTcurDraw = c;
    EXPECT_EQ(BLTmosaic(2, &huge, &huge, nullptr, 1, &huge, &huge, nullptr, 1, 0, 0, ones, nullptr, 0, 0xFFFFFF), 1);
    BLTcurDraw = nullptr;
    // Extreme offsets and positions do not overflow.
    c->srcW = c->srcH = 16;
    c->posX = INT32_MIN;
    params(1, {INT32_MAX, INT32_MIN, 3, 3, 1, 0, INT32_MAX, INT32_MAX, 4, 4, 1, 1});
    draw();
    // No cell being drawn: nothing.
    const Rectangle r{0, 0, 16, 16};
    const int32_t prm[12] = {0, 0, 8, 8, 1, 0, 0, 0, 1, 1, 1, 1};
    EXPECT_EQ(BLTmosaic(2, &r, &r, nullptr, 1, &r, &r, nullptr, 1, 0, 0, prm, nullptr, 0, 0xFFFFFF), 1);
}

}  // namespace
