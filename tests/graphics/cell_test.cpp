/*
 * Checks cells from their record to the drawn pixels. CELLallocContext makes a record, CELLsetClip
 * ties it to a shared clip entry, FRMprepareCell turns it into rectangles, weights and a kernel
 * index, and FRMdrawCell draws with these and notes the place in LastDrawRect. Cells, clip entries
 * and surfaces live in global tables, so the tests set up the numbers they use before drawing. The
 * last test feeds extreme field values through the whole path and checks that nothing outside the
 * clip changes.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "graphics/extprm.h"
#include "graphics/blt.h"
#include "graphics/cell.h"
#include "graphics/drawcell.h"
#include "graphics/surface.h"

namespace {

// A vector lets the test framework compare all four edges at once and print them on failure.
std::vector<int32_t> rect(const Rectangle& r) { return {r.left, r.top, r.right, r.bottom}; }
uint32_t px(int32_t n, int x, int y) { return *DXGLpixel(SurfaceTable[n], x, y); }

TEST(Cell, NewRecordDefaults) {
    CellRec* c = CELLallocContext(7);
    ASSERT_TRUE(c);
    EXPECT_EQ(CELLget(7), c);
    EXPECT_EQ(c->dstSurface, 1001);
    EXPECT_EQ(c->groupMaskA, 0xFFFFFFFFu);
    EXPECT_EQ(c->groupMaskB, 0xFFFFFFFFu);
    EXPECT_EQ(c->drawFlags, 0x10003u);
    EXPECT_EQ(c->posScale, 1.0f);
    EXPECT_EQ(c->scaleX, 1.0f);
    EXPECT_EQ(c->scaleY, 1.0f);
    EXPECT_EQ(c->scaleZ, 1.0f);
    EXPECT_EQ(c->tone, 255);
    EXPECT_EQ(c->opacity, 255);
    EXPECT_EQ(c->colourKey, 0xFFFFFFu);
    EXPECT_EQ(c->shown, 0);
    EXPECT_EQ(c->dirty, 0);
    EXPECT_EQ(c->clipIndex, 0);
    // Everything else is zero: compare with a record holding only the defaults.
    CellRec want{};
    CELLsetDefaults(&want);
    EXPECT_EQ(std::memcmp(c, &want, sizeof want), 0);
    // Re-allocation gives a fresh record.
    c->posX = 9;
    // The pointer is taken anew, because the record it named before is replaced by this call.
    c = CELLallocContext(7);
    EXPECT_EQ(c->posX, 0);
    // Cell numbers run from 0 to 1500 inclusive; outside that range allocation gives null.
    EXPECT_TRUE(CELLallocContext(1500));
    EXPECT_FALSE(CELLallocContext(1501));
    EXPECT_FALSE(CELLallocContext(-1));
    EXPECT_EQ(CELLfreeContext(7), 0);
    EXPECT_FALSE(CELLget(7));
    // Freeing an empty or out-of-range number is harmless and returns 0 like a real free.
    EXPECT_EQ(CELLfreeContext(7), 0);
    EXPECT_EQ(CELLfreeContext(99999), 0);
}

// Counts on a table that holds only entry 0, the whole screen, at the start: the first new
// rectangle gets index 1 and brings the count to 2.
TEST(Cell, ClipTableSharesEqualRectsAndRefusesTheSeventeenth) {
    CELLallocContext(1);
    CELLallocContext(2);
    const Rectangle a{10, 10, 20, 20};
    EXPECT_EQ(CELLsetClip(1, &a), 1);
    EXPECT_EQ(CELLsetClip(2, &a), 1);
    EXPECT_EQ(ClipTable.count, 2);
    const Rectangle screen{0, 0, 800, 600};
    EXPECT_EQ(CELLsetClip(2, &screen), 0);
    // Fourteen different rectangles take indices 2 to 15 and fill the table.
    for (int i = 2; i < 16; i++) {
        const Rectangle r{i, 0, 100, 100};
        EXPECT_EQ(CELLsetClip(-5, &r), i);  // no such cell: the entry is still added
    }
    EXPECT_EQ(ClipTable.count, 16);
    const Rectangle seventeenth{1, 2, 3, 4};
    EXPECT_EQ(CELLsetClip(1, &seventeenth), -1);
    // The refused call leaves the cell on the clip it had.
    EXPECT_EQ(CellTable[1]->clipIndex, 1);
    EXPECT_EQ(ClipTable.count, 16);
    const Rectangle again{5, 0, 100, 100};
    // A full table still serves a rectangle it already holds: this one was added as entry 5 in the
    // loop.
    EXPECT_EQ(CELLsetClip(1, &again), 5);
    EXPECT_EQ(CellTable[1]->clipIndex, 5);
    // A clip index naming no entry reads the whole screen.
    CellTable[1]->clipIndex = 99;
    EXPECT_EQ(rect(CELLclipOf(CellTable[1])), rect(screen));
}

// A visible cell of 10 x 1 source pixels at x = 100, from surface 1 to surface 2. Scales stay at
// the default of 1, so tests change just the fields they are about.
CellRec* makeCell(int32_t n) {
    CellRec* c = CELLallocContext(n);
    c->shown = 1;
    c->srcSurface = 1;
    c->dstSurface = 2;
    c->srcW = 10;
    c->srcH = 1;
    c->posX = 100;
    return c;
}

TEST(Cell, RectanglesOfScaledAndMirroredCells) {
    ASSERT_EQ(DXGLcreateSurf(2, 200, 10, 0), 1);
    CellRec* c = makeCell(4);
    CellDrawArgs a;
    c->scaleX = -1.0f;
    ASSERT_TRUE(FRMprepareCell(2, 4, nullptr, &a));
    EXPECT_EQ(a.kernelIndex, 8);
    EXPECT_EQ(a.src.left, 9);
    // Mirrored, the source is walked from column 9 down to 0, with -1 as the exclusive end.
    EXPECT_EQ(a.src.right, -1);
    EXPECT_EQ(a.dst.left, 89);
    EXPECT_EQ(a.dst.right, 99);
    c->scaleX = 2.0f;
    c->originX = 5;
    ASSERT_TRUE(FRMprepareCell(2, 4, nullptr, &a));
    // The origin is scaled with the cell: 100 - 5 * 2 = 90, and 10 * 2 pixels of width end at 110.
    EXPECT_EQ(a.dst.left, 90);
    EXPECT_EQ(a.dst.right, 110);
    c->scaleX = 1.0f;
    c->scaleY = 1.5f;
    c->originY = 3;
    c->posY = 50;
    c->srcH = 4;
    ASSERT_TRUE(FRMprepareCell(2, 4, nullptr, &a));
    EXPECT_EQ(a.kernelIndex, 8);
    // Vertically 50 - 3 * 1.5 = 45.5 becomes 46, and the height is 4 * 1.5 = 6. The destination is
    // only 10 rows high, so these rectangles are not yet clipped.
    EXPECT_EQ(rect(a.dst), (std::vector<int32_t>{95, 46, 105, 52}));
    c->scaleY = 1.0f;
    ASSERT_TRUE(FRMprepareCell(2, 4, nullptr, &a));
    EXPECT_EQ(a.kernelIndex, 0);
    EXPECT_EQ(rect(a.dst), (std::vector<int32_t>{95, 47, 105, 51}));
    EXPECT_EQ(rect(a.src), (std::vector<int32_t>{0, 0, 10, 4}));
}

TEST(Cell, WeightsToneAndKernelIndex) {
    ASSERT_EQ(DXGLcreateSurf(2, 200, 10, 0), 1);
    CellRec* c = makeCell(4);
    CellDrawArgs a;
    // The expected index adds up from parts: 8 for a scaled cell, 6 for blending, 4 for a tone
    // without blending, and 1 for a colour key other than 0xFFFFFF. Scaled and blended thus gives
    // 14, keyed and blended 7.
    struct Case {
        int32_t blend, opacity, tone;
        uint32_t toneColour, key;
        float scaleX;
        int32_t index;
        int32_t sw[4], dw[4], add[4];
    } cases[] = {
        {1, 255, 255, 0, 0xFFFFFF, 1.0f, 0, {255, 255, 255, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {1, 300, 255, 0, 0xFFFFFF, 2.0f, 14, {255, 255, 255, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {1, 100, 255, 0, 0xFFFFFF, 1.0f, 6, {100, 100, 100, 100}, {155, 155, 155, 155}, {0, 0, 0, 0}},
        {2, 40, 255, 0, 0xFFFFFF, 1.0f, 6, {40, 40, 40, 40}, {255, 255, 255, 255}, {0, 0, 0, 0}},
        {3, 40, 255, 0, 5, 1.0f, 7, {-40, -40, -40, -40}, {255, 255, 255, 255}, {0, 0, 0, 0}},
        {0, 100, 0, 0xFFFFFF, 0xFFFFFF, 1.0f, 4, {0, 0, 0, 0}, {0, 0, 0, 0}, {255, 255, 255, 0}},
        {0, 100, 128, 0xFFFFFF, 0xFFFFFF, 1.0f, 4, {128, 128, 128, 0}, {0, 0, 0, 0}, {127, 127, 127, 0}},
        {1, 100, 128, 0x00402010, 0xFFFFFF, 1.0f, 6, {50, 50, 50, 100}, {155, 155, 155, 155}, {7, 15, 31, 0}},
        {7, 100, 255, 0, 0xFFFFFF, 1.0f, 0, {255, 255, 255, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        // A tone outside 0-255 is taken as it stands: unsigned addend, low 32 bits of the weight.
        {0, 100, 256, 0x00000001, 0xFFFFFF, 1.0f, 4, {256, 256, 256, 0}, {0, 0, 0, 0}, {16843009, 0, 0, 0}},
        {0, 100, INT32_MIN, 0x000000FF, 0xFFFFFF, 1.0f, 4, {-8421504, -8421504, -8421504, 0}, {0, 0, 0, 0},
         {(int32_t)((0xFFu * (255u - 0x80000000u)) / 255u), 0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "blend " << k.blend << " opacity " << k.opacity << " tone " << k.tone);
        c->blendMode = k.blend;
        // In mode 1 exactly 255 counts as opaque and needs no blending, while 300 still picks the
        // blending kernel with its weight held at 255. Mode 0 and the unknown mode 7 ignore an
        // opacity of 100.
        c->opacity = k.opacity;
        // Tone scales the three colour weights but not the fourth: opacity 100 with tone 128 gives
        // 100 * 128 / 255 = 50, beside a fourth weight of 100.
        c->tone = k.tone;
        // Each colour byte, lowest first, is added in the share the tone leaves: with tone 128,
        // 0x10 gives 16 * 127 / 255 = 7. Opacity does not reduce it.
        c->toneColour = k.toneColour;
        c->colourKey = k.key;
        c->scaleX = k.scaleX;
        ASSERT_TRUE(FRMprepareCell(2, 4, nullptr, &a));
        EXPECT_EQ(a.kernelIndex, k.index);
        EXPECT_EQ(std::vector<int32_t>(a.srcWeights, a.srcWeights + 4), std::vector<int32_t>(k.sw, k.sw + 4));
        EXPECT_EQ(std::vector<int32_t>(a.dstWeights, a.dstWeights + 4), std::vector<int32_t>(k.dw, k.dw + 4));
        EXPECT_EQ(std::vector<int32_t>(a.toneAdd, a.toneAdd + 4), std::vector<int32_t>(k.add, k.add + 4));
    }
    // Not drawn at all: hidden, opacity 0, add or subtract of 0 or less.
    struct {
        // Opacity 0 hides a cell even in mode 0, which otherwise takes no notice of opacity.
        int32_t shown, blend, opacity;
    } off[] = {{0, 0, 255}, {1, 0, 0}, {1, 2, -1}, {1, 3, -100}, {1, 2, 0}};
    for (auto& o : off) {
        c->shown = o.shown;
        c->blendMode = o.blend;
        c->opacity = o.opacity;
        EXPECT_FALSE(FRMprepareCell(2, 4, nullptr, &a));
    }
}

class CellDraw : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(DXGLcreateSurf(1, 10, 2, kSurfHeap), 1);
        // Values 1 to 20 in the low bits make each pixel unique, so a drawn pixel tells which
        // source column it came from.
        for (int i = 0; i < 20; i++) ((uint32_t*)SurfaceTable[1]->pixels)[i] = 0xFF000000u | (uint32_t)(i + 1);
        ASSERT_EQ(DXGLcreateSurf(2, 200, 10, kSurfHeap), 1);
        c = makeCell(4);
    }
    CellRec* c = nullptr;
};

TEST_F(CellDraw, DrawsThroughTheKernelAndRecordsTheRect) {
    c->opacity = 100;  // mode 0: the opacity does not apply
    FRMdrawCell(2, 4, nullptr);
    for (int x = 0; x < 10; x++) EXPECT_EQ(px(2, 100 + x, 0), 0xFF000000u | (uint32_t)(x + 1));
    EXPECT_EQ(px(2, 99, 0), 0u);
    EXPECT_EQ(rect(LastDrawRect), (std::vector<int32_t>{100, 0, 110, 1}));
    // The pointer to the current draw must not outlive the call.
    EXPECT_EQ(BLTcurDraw, nullptr);
    // Mirrored.
    c->scaleX = -1.0f;
    c->posY = 3;
    FRMdrawCell(2, 4, nullptr);
    // Source column 0 lands at x = 98 with value 1, and column 9 at x = 89 with value 10.
    for (int x = 89; x < 99; x++) EXPECT_EQ(px(2, x, 3), 0xFF000000u | (uint32_t)(98 - x + 1)) << x;
}

TEST_F(CellDraw, SkippedDrawsLeaveLastDrawRect) {
    // A rectangle no draw here produces, so any write to it shows.
    LastDrawRect = Rectangle{1, 2, 3, 4};
    FRMdrawCell(77, 4, nullptr);  // missing destination
    FRMdrawCell(2, 5, nullptr);   // missing cell
    FRMdrawCell(2, -1, nullptr);
    FRMdrawCell(2, 99999, nullptr);
    c->shown = 0;
    FRMdrawCell(2, 4, nullptr);
    EXPECT_EQ(rect(LastDrawRect), (std::vector<int32_t>{1, 2, 3, 4}));
    // A missing source still sets the rectangle and draws nothing.
    c->shown = 1;
    c->srcSurface = 300;
    FRMdrawCell(2, 4, nullptr);
    EXPECT_EQ(rect(LastDrawRect), (std::vector<int32_t>{100, 0, 110, 1}));
    EXPECT_EQ(px(2, 100, 0), 0u);
    // A clip entry that misses the destination: nothing drawn, rectangle set.
    c->srcSurface = 1;
    const Rectangle far{500, 500, 600, 600};
    // Index 0 would be the whole screen and -1 a refusal; only a real entry makes the test
    // meaningful.
    ASSERT_GE(CELLsetClip(4, &far), 1);
    // Moving the cell keeps the rectangle left by the previous draw from passing the check below.
    c->posX = 20;
    FRMdrawCell(2, 4, nullptr);
    EXPECT_EQ(rect(LastDrawRect), (std::vector<int32_t>{20, 0, 30, 1}));
    EXPECT_EQ(px(2, 20, 0), 0u);
}

TEST_F(CellDraw, ClipEntryAndCallerClipNarrowTheDraw) {
    const Rectangle r{103, 0, 800, 600};
    CELLsetClip(4, &r);
    const Rectangle callerClip{0, 0, 106, 10};
    FRMdrawCell(2, 4, &callerClip);
    // Only 103 to 105 lie in both clips. Clipping must not shift the source: x = 103 shows value
    // 4, from column 3.
    for (int x = 100; x < 110; x++) EXPECT_EQ(px(2, x, 0), (x >= 103 && x < 106) ? 0xFF000000u | (uint32_t)(x - 99) : 0u);
}

TEST_F(CellDraw, ExtendedModesAndBadHandles) {
    // Mode 4 has no kernel of its own: drawn unscaled at the destination's top-left.
    c->scaleX = 2.0f;
    c->extMode = 5;
    c->extHandle = 0;  // the pool was full: a zero record is read
    FRMdrawCell(2, 4, nullptr);
    for (int x = 0; x < 10; x++) EXPECT_EQ(px(2, 100 + x, 0), 0xFF000000u | (uint32_t)(x + 1));
    // A scale of 2 would have covered x up to 119, so an empty pixel at 110 proves the scale was
    // not used.
    EXPECT_EQ(px(2, 110, 0), 0u);
    // Modes past the table and handles past the pool draw with BLTdraw too.
    for (int32_t mode : {49, 1000, INT32_MAX, INT32_MIN, -5}) {
        // Cleared each round, so pixels of the previous mode cannot satisfy the check.
        DXGLfillRect(2, nullptr, 0);
        c->extMode = mode;
        c->extHandle = 0xFFFFFFFFu;
        FRMdrawCell(2, 4, nullptr);
        EXPECT_EQ(px(2, 100, 0), 0xFF000001u) << mode;
    }
}

TEST_F(CellDraw, HostileFieldsStayInBounds) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float scales[] = {inf, -inf, nan, 1e30f, -1e30f, 1e-30f, 0.0f, -0.0f};
    const int32_t ints[] = {INT32_MIN, -1, 0, 7, INT32_MAX};
    const Rectangle clip{40, 2, 160, 8};  // within the 200 x 10 destination
    const Rectangle sentinel{-7, -7, -7, -7};
    std::vector<uint32_t> dst(200 * 10), src(10 * 2);
    // A varied background makes a stray write visible, which a single colour might hide.
    for (size_t i = 0; i < dst.size(); i++) dst[i] = 0xFF000000u | (uint32_t)(i * 2654435761u >> 8);
    std::memcpy(src.data(), SurfaceTable[1]->pixels, src.size() * 4);
    for (float sx : scales)
        for (int32_t v : ints) {
            SCOPED_TRACE(std::to_string(sx) + " " + std::to_string(v));
            std::memcpy(SurfaceTable[2]->pixels, dst.data(), dst.size() * 4);
            c->scaleX = sx;
            // The value 7 pairs an ordinary vertical scale with the extreme horizontal one.
            c->scaleY = v == 7 ? 1.0f : sx;
            c->posX = v;
            // Negated in unsigned arithmetic, since -INT32_MIN overflows a signed integer; here it
            // wraps back to INT32_MIN.
            c->posY = (int32_t)(0u - (uint32_t)v);
            c->originX = v;
            c->srcX = v;
            c->srcW = v;
            // This wraps as well: INT32_MIN gives a height of -1, and -1 gives INT32_MIN.
            c->srcH = (int32_t)((uint32_t)INT32_MAX - (uint32_t)v);
            c->tone = v;
            c->opacity = v;
            // Gives mode 0 for INT32_MIN and 0, and mode 3 for -1, 7 and INT32_MAX.
            c->blendMode = v & 3;
            c->clipIndex = v;
            const CellRec record = *c;
            LastDrawRect = sentinel;
            FRMdrawCell(2, 4, &clip);
            // The record and the source are only read.
            EXPECT_EQ(std::memcmp(c, &record, sizeof record), 0);
            EXPECT_EQ(std::memcmp(SurfaceTable[1]->pixels, src.data(), src.size() * 4), 0);
            // Nothing is drawn outside the clip.
            const uint32_t* now = (const uint32_t*)SurfaceTable[2]->pixels;
            for (int y = 0; y < 10; y++)
                for (int x = 0; x < 200; x++) {
                    if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom) continue;
                    ASSERT_EQ(now[y * 200 + x], dst[(size_t)y * 200 + x]) << x << "," << y;
                }
            // Opacity 0, and a subtract amount of 0 or less (mode 3 at -1): skipped whole.
            if (v == 0 || v == -1) {
                EXPECT_EQ(rect(LastDrawRect), rect(sentinel));
                EXPECT_EQ(std::memcmp(now, dst.data(), dst.size() * 4), 0);
            } else {
                // The other values count as drawn even when no pixel lands, so the rectangle has
                // to change. INT32_MIN is among them because mode 0 skips only an opacity of 0.
                EXPECT_NE(rect(LastDrawRect), rect(sentinel));
            }
        }
}

}  // namespace
