// The palette-map kernel, drawn through the compositor so that it gets the weights and
// the tone addend a cell's blend, opacity and tone give it.
#include <gtest/gtest.h>
#include <initializer_list>
#include "cmdcall.h"
#include "effects/efftable.h"
#include "effects/palmap.h"
#include "graphics/blt.h"
#include "graphics/cell.h"
#include "graphics/drawcell.h"
#include "graphics/surface.h"
#include "kernelcell.h"

namespace {

class PalMap : public ::testing::Test {
protected:
    CellRec* c = nullptr;
    void SetUp() override {
        DXGLfreeAll();
        CELLfreeAll();
        TBLreset();
        ASSERT_EQ(DXGLcreateSurf(1, 4, 1, 0), 1);  // source: blue 0, 1, 2, 200
        for (int x = 0; x < 4; x++) px(1, x) = 0xFF000000u | (uint32_t)(x < 3 ? x : 200);
        ASSERT_EQ(DXGLcreateSurf(2, 8, 1, 0), 1);
        DXGLfillRect(2, nullptr, 0x40404040u);
        uint8_t* t = TBLalloc(3, 16);
        const uint32_t table[4] = {0xFF804020u, 0x11223344u, 0xAABBCCDDu, 0x01010101u};
        for (int i = 0; i < 16; i++) t[i] = (uint8_t)(table[i / 4] >> (8 * (i % 4)));
        c = CELLallocContext(3);
        c->shown = 1;
        c->srcSurface = 1;
        c->srcW = 4;
        c->srcH = 1;
        c->posX = 2;
        CALLcmd("CExtDraw", {3, kExtDrawPalette});
        params({3, 4, 0xFF, 0, 0});
    }
    void TearDown() override {
        DXGLfreeAll();
        CELLfreeAll();
        TBLreset();
    }
    static uint32_t& px(int32_t n, int x) { return *DXGLpixel(DXGLsurf(n), x, 0); }
    static void params(std::initializer_list<int32_t> v) { kcExtPrm(3, 1, v); }
    void draw() { FRMdrawCell(2, 3, nullptr); }
};

TEST_F(PalMap, TableSlot) { EXPECT_EQ(BLTkernelAt(kKernelExtBase + kExtDrawPalette), &BLTpalette); }

TEST_F(PalMap, BlueIndexesTheTableAndAnOrdinaryCellWritesAlphaZero) {
    draw();
    EXPECT_EQ(px(2, 1), 0x40404040u);
    EXPECT_EQ(px(2, 2), 0x00804020u);  // never the source pixel: the table colour, alpha 0
    EXPECT_EQ(px(2, 3), 0x00223344u);
    EXPECT_EQ(px(2, 4), 0x00BBCCDDu);
    EXPECT_EQ(px(2, 5), 0x00010101u);  // index 200 past n - 1: the last entry
    EXPECT_EQ(px(2, 6), 0x40404040u);
    // A negative index takes the first entry; the shift uses its low 5 bits.
    params({3, 4, (int32_t)0xFF000000u, 32 + 24, -300});
    draw();
    for (int x = 2; x < 6; x++) EXPECT_EQ(px(2, x), 0x00804020u) << x;
    // n above the table's size is cut to it: index 9 of 100 reads entry 3.
    params({3, 100, 0, 0, 9});
    draw();
    EXPECT_EQ(px(2, 2), 0x00010101u);
}

TEST_F(PalMap, BlendsWithTheCompositorsWeights) {
    // Blend 1, opacity 100: weights 100 over 155, halved to 50 and 78; the alpha too.
    c->blendMode = 1;
    c->opacity = 100;
    draw();
    EXPECT_EQ(px(2, 2), 0x8A594033u);
    // Add at full opacity: source weights 255 (128), destination 255 (128).
    DXGLfillRect(2, nullptr, 0x40404040u);
    c->blendMode = 2;
    c->opacity = 255;
    draw();
    EXPECT_EQ(px(2, 2), 0xFFC08060u);
    // Subtract: the negative weight rounds down, -255 + 1 >> 1 = -127.
    DXGLfillRect(2, nullptr, 0x40404040u);
    c->blendMode = 3;
    draw();
    EXPECT_EQ(px(2, 2), 0x00000020u);  // 0x40 + floor(0x20 * -127 / 128) = 64 - 32; the rest clamp to 0
    // A tone of 0 toward 0x000010: source weights 0, the addend 16 on blue.
    DXGLfillRect(2, nullptr, 0x40404040u);
    c->blendMode = 0;
    c->tone = 0;
    c->toneColour = 0x000010;
    draw();
    EXPECT_EQ(px(2, 2), 0x00000010u);
}

TEST_F(PalMap, EveryPixelOfALongRowBlendsAlike) {
    // Seven pixels: the first four are taken together, the last three one by one.
    ASSERT_EQ(DXGLcreateSurf(4, 7, 1, 0), 1);
    DXGLfillRect(4, nullptr, 0xFF000000u);
    *DXGLpixel(DXGLsurf(4), 5, 0) = 0xFF000001u;  // the key's entry: left alone
    const int32_t prm[5] = {3, 4, 0xFF, 0, 0}, sw[4] = {100, 100, 100, 100}, dw[4] = {155, 155, 155, 155};
    const int32_t add[4] = {0x10000, 0, 0, 0};  // only the low 16 bits count
    const Rectangle d{0, 0, 0, 0}, s{0, 0, 7, 1};
    EXPECT_EQ(BLTpalette(2, &d, nullptr, dw, 4, &s, nullptr, sw, 0, 0, 0, prm, add, 0, 0x11223344u), 1);
    for (int x = 0; x < 7; x++) EXPECT_EQ(px(2, x), x == 5 ? 0x40404040u : 0x8A594033u) << x;
    EXPECT_EQ(px(2, 7), 0x40404040u);
}

TEST_F(PalMap, KeyedColoursAndTablesThatCannotBeRead) {
    c->colourKey = 0x11223344u;
    draw();
    EXPECT_EQ(px(2, 3), 0x40404040u);  // the table colour equals the key
    EXPECT_EQ(px(2, 2), 0x00804020u);
    c->colourKey = 0xFFFFFF;
    for (auto p : {std::initializer_list<int32_t>{32, 4}, {-1, 4}, {7, 4}, {3, 0}, {3, -5}}) {
        DXGLfillRect(2, nullptr, 0x40404040u);
        params(p);
        draw();
        for (int x = 0; x < 8; x++) EXPECT_EQ(px(2, x), 0x40404040u) << *p.begin() << " " << x;
    }
    // A table of fewer than 4 bytes has no entry.
    TBLalloc(3, 3);
    params({3, 4});
    draw();
    EXPECT_EQ(px(2, 2), 0x40404040u);
    // A missing surface: nothing drawn, failure.
    const Rectangle d{0, 0, 4, 1}, s{0, 0, 4, 1};
    const int32_t prm[5] = {3, 4, 0xFF, 0, 0};
    EXPECT_EQ(BLTpalette(2, &d, nullptr, nullptr, 9, &s, nullptr, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF), 0);
    EXPECT_EQ(BLTpalette(9, &d, nullptr, nullptr, 1, &s, nullptr, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF), 0);
}

TEST_F(PalMap, ClipsToTheSourceAndTheClip) {
    // A source rectangle hanging over the surface's left edge and a clip cutting the right.
    const int32_t prm[5] = {3, 4, 0xFF, 0, 0};
    const Rectangle d{0, 0, 0, 0}, s{-2, 0, 4, 1}, bounds{0, 0, 4, 1}, clip{0, 0, 4, 1};
    EXPECT_EQ(BLTpalette(2, &d, &clip, nullptr, 1, &s, &bounds, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF), 1);
    EXPECT_EQ(px(2, 0), 0x40404040u);
    EXPECT_EQ(px(2, 1), 0x40404040u);
    EXPECT_EQ(px(2, 2), 0x00804020u);
    EXPECT_EQ(px(2, 3), 0x00223344u);
    EXPECT_EQ(px(2, 4), 0x40404040u);
    // Rectangles far outside every surface draw nothing and do not fault.
    const Rectangle far{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    EXPECT_EQ(BLTpalette(2, &far, nullptr, nullptr, 1, &far, nullptr, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF), 1);
}

}  // namespace
