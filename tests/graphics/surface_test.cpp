/*
 * Exercises the numbered surface table: creating and freeing, fills, clipping, copies between
 * surfaces and the cell frame tables attached to them. Surfaces are made through DXGLcreateSurf
 * and their pixels are then read straight from SurfaceTable. Table slots and CurrentPage are
 * global, so the tests create each surface they use and set the page before relying on it.
 */
#include <gtest/gtest.h>
#include "graphics/blt.h"
#include "graphics/cell.h"
#include "frame/compose.h"
#include "graphics/surface.h"

namespace {

// Reads without a check: the surface must exist and the point must lie inside it.
uint32_t px(int32_t n, int x, int y) { return *DXGLpixel(SurfaceTable[n], x, y); }

TEST(Surface, CreateGivesZeroedPixelsOfEveryKind) {
    // Flags 0 give a DIB surface, while 0x40000000 alone gives kind 0. At 7x3 the pitch is 7 * 4 =
    // 28 bytes and the size 28 * 3 = 84, which is the 21 pixels checked.
    struct {
        uint32_t flags, kind;
    } kinds[] = {{kSurfHeap, kSurfHeap}, {0, kSurfDib}, {kSurfDib, kSurfDib}, {0x40000000u, 0}};
    for (auto& k : kinds) {
        ASSERT_EQ(DXGLcreateSurf(5, 7, 3, k.flags), 1);
        const DXGLSurface* s = DXGLsurf(5);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->kind, k.kind);
        EXPECT_EQ(s->pitch, 28);
        EXPECT_EQ(s->byteSize, 84);
        EXPECT_EQ(s->bitsPerPixel, 32);
        EXPECT_TRUE(DXGLisSurf(5));
        for (int i = 0; i < 21; i++) EXPECT_EQ(((uint32_t*)s->pixels)[i], 0u);
    }
    // Hints from the index word; the number is its low 24 bits.
    ASSERT_EQ(DXGLcreateSurf(0x80000000u | 6, 2, 2, kSurfHeap), 1);
    // The top bit of the index adds kSurfVideoHint to the kind asked for, and the bit below it
    // adds kSurfSystemHint. Creating 6 again replaces the kind, so the first hint is gone.
    EXPECT_EQ(DXGLsurf(6)->kind, kSurfHeap | kSurfVideoHint);
    ASSERT_EQ(DXGLcreateSurf(0x40000000u | 6, 2, 2, kSurfHeap), 1);
    EXPECT_EQ(DXGLsurf(6)->kind, kSurfHeap | kSurfSystemHint);
}

TEST(Surface, BadSizesAndNumbersAreRefused) {
    ASSERT_EQ(DXGLcreateSurf(5, 4, 4, 0), 1);
    // Sides run from 1 to 32767. The 32767x32767 row passes that test but needs about 4 GiB, so it
    // is the byte cap that refuses it. 1008 and 0xFFFFFF lie outside the table.
    const struct {
        uint32_t index;
        int w, h;
    } bad[] = {{5, 0, 4}, {5, 4, 0}, {5, -1, 4}, {5, 32768, 1}, {5, 1, 32768}, {5, 32767, 32767},
               {1008, 4, 4}, {0xFFFFFF, 4, 4}};
    for (auto& b : bad) {
        EXPECT_EQ(DXGLcreateSurf(b.index, b.w, b.h, 0), 0) << b.w << "x" << b.h;
        if (b.index == 5) {
            // A caller cannot fall back on the previous surface after a failed creation.
            EXPECT_FALSE(DXGLsurf(5)) << "the old surface of that number is freed";
        }
        // Gives the next row an existing surface 5 to lose, and leaves a valid partner for the
        // copies further down.
        ASSERT_EQ(DXGLcreateSurf(5, 4, 4, 0), 1);
    }
    EXPECT_EQ(DXGLcreateSurf(7, 32767, 2, 0), 1);
    EXPECT_EQ(DXGLcreateSurf(7, 8192, 8192, 0), 1);  // exactly the byte cap
    // The cap is 8192 * 8192 * 4 = 268435456 bytes; one more row adds 32768 and is refused.
    EXPECT_EQ(DXGLcreateSurf(7, 8192, 8193, 0), 0);
    for (int32_t n : {-1, 1008, 5000, INT32_MIN}) {
        EXPECT_FALSE(DXGLsurf(n));
        EXPECT_FALSE(DXGLisSurf(n));
        EXPECT_EQ(DXGLfreeSurf(n), 0);
        EXPECT_EQ(DXGLfillRect(n, nullptr, 1), 0);
        EXPECT_EQ(DXGLlockSurf(n, 1), nullptr);
        EXPECT_EQ(DXGLsetCellTable(n, nullptr, 0), 0);
        const Rectangle r{0, 0, 1, 1};
        // The bad number is tried both as source and as destination, each time with a valid
        // surface on the other side.
        EXPECT_EQ(DXGLblt(n, &r, 5, &r, 0xFFFFFF), 0);
        EXPECT_EQ(DXGLblt(5, &r, n, &r, 0xFFFFFF), 0);
    }
    EXPECT_EQ(DXGLfreeSurf(5), 1);
    EXPECT_EQ(DXGLfreeSurf(5), 0);
}

TEST(Surface, FillIsClippedAndFollowsPageAliases) {
    ASSERT_EQ(DXGLcreateSurf(3, 5, 4, kSurfHeap), 1);
    // On the 5x4 surface this is cut to {0, 2, 3, 4}.
    const Rectangle r{-2, 2, 3, 10};
    EXPECT_EQ(DXGLfillRect(3, &r, 0x80112233), 1);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 5; x++) EXPECT_EQ(px(3, x, y), (y >= 2 && x < 3) ? 0x80112233u : 0u) << x << "," << y;
    const Rectangle inverted{3, 3, 1, 1};
    // An inverted rectangle counts as success but draws nothing.
    EXPECT_EQ(DXGLfillRect(3, &inverted, 7), 1);
    EXPECT_EQ(px(3, 2, 2), 0x80112233u);

    ASSERT_EQ(DXGLcreateSurf(1001, 2, 2, 0), 1);
    ASSERT_EQ(DXGLcreateSurf(1002, 2, 2, 0), 1);
    // On page 0, 1001 and 1002 mean themselves; on page 1 they change places. 1004 given on page 1
    // reaches 1001, and 1005 given on page 0 reaches 1002.
    struct {
        int32_t page, given, filled;
    } cases[] = {{0, 1001, 1001}, {0, 1002, 1002}, {1, 1001, 1002}, {1, 1002, 1001}, {1, 1004, 1001}, {0, 1005, 1002}};
    for (auto& c : cases) {
        CurrentPage = c.page;
        // The two numbers lead to two different surfaces on either page, so this pair of fills
        // clears both whichever way they are mapped.
        DXGLfillRect(1001, nullptr, 0);
        DXGLfillRect(1002, nullptr, 0);
        CurrentPage = c.page;
        EXPECT_EQ(DXGLfillRect(c.given, nullptr, 9), 1);
        EXPECT_EQ(px(c.filled, 1, 1), 9u) << c.given << " on page " << c.page;
        EXPECT_EQ(px(c.filled == 1001 ? 1002 : 1001, 1, 1), 0u);
    }
    CurrentPage = 0;
}

TEST(Surface, ClipRectMovesThePartner) {
    Rectangle partner{100, 100, 120, 120}, r{-5, -3, 15, 17};
    const Rectangle b{0, 0, 10, 10};
    // The left edge moves by 5, the top by 3, the right by -5 and the bottom by -7. The partner's
    // edges move by the same amounts: 100 + 5, 100 + 3, 120 - 5, 120 - 7.
    EXPECT_TRUE(DXGLclipRect(&partner, &r, &b));
    EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom}), (std::vector<int32_t>{0, 0, 10, 10}));
    EXPECT_EQ((std::vector<int32_t>{partner.left, partner.top, partner.right, partner.bottom}),
              (std::vector<int32_t>{105, 103, 115, 113}));
    Rectangle outside{20, 0, 30, 5};
    EXPECT_FALSE(DXGLclipRect(nullptr, &outside, &b));
    // Without bounds: the size of surface 1001.
    ASSERT_EQ(DXGLcreateSurf(1001, 8, 6, 0), 1);
    Rectangle big{-1, -1, 50, 50};
    EXPECT_TRUE(DXGLclipRect(nullptr, &big, nullptr));
    EXPECT_EQ(big.right, 8);
    EXPECT_EQ(big.bottom, 6);
}

TEST(Surface, BltClipsAndNeverOverruns) {
    ASSERT_EQ(DXGLcreateSurf(1, 4, 4, kSurfHeap), 1);
    // Each pixel holds its own index, row * 4 + column, so a copied value names the place it came
    // from.
    for (int i = 0; i < 16; i++) ((uint32_t*)SurfaceTable[1]->pixels)[i] = 0xFF000000u | (uint32_t)i;
    ASSERT_EQ(DXGLcreateSurf(2, 6, 6, kSurfHeap), 1);
    // A source rectangle from negative coordinates moves the destination along.
    const Rectangle s{-1, -2, 3, 2}, d{2, 3, 6, 7};
    // Cutting the source by one column and two rows moves the destination's corner from (2, 3) to
    // (3, 5). Its bottom edge at 7 is then cut to the 6 rows there are, so one row of three pixels
    // remains.
    DXGLblt(1, &s, 2, &d, 0xFFFFFF);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++) {
            const bool in = x >= 3 && x < 6 && y >= 5 && y < 7;
            EXPECT_EQ(px(2, x, y), in ? 0xFF000000u | (uint32_t)((y - 5) * 4 + (x - 3)) : 0u) << x << "," << y;
        }
    // A destination rectangle smaller than the source: the copy takes the source's size,
    // cut to the destination surface, and stops at its edge.
    ASSERT_EQ(DXGLcreateSurf(3, 4, 4, kSurfHeap), 1);
    // Only 3x2 pixels: the 4x4 copy placed at column 1 is left with columns 1 and 2 of both rows,
    // and (2, 1) receives source pixel (1, 1), index 5.
    ASSERT_EQ(DXGLcreateSurf(4, 3, 2, kSurfHeap), 1);
    const Rectangle whole{0, 0, 4, 4}, small{1, 0, 2, 1};
    DXGLblt(1, &whole, 4, &small, 0xFFFFFF);
    EXPECT_EQ(px(4, 0, 0), 0u);
    EXPECT_EQ(px(4, 1, 0), 0xFF000000u);
    EXPECT_EQ(px(4, 2, 1), 0xFF000005u);
    // The surface copy leaves the default draw state current.
    EXPECT_EQ(BLTcurDraw, &BLTdefaultDraw);
    EXPECT_EQ(BLTdefaultDraw.drawFlags, 0x10003u);
    // Keyed copy through slot 1.
    ASSERT_EQ(DXGLcreateSurf(5, 4, 4, kSurfHeap), 1);
    DXGLfillRect(5, nullptr, 0x12345678);
    // The key equals source pixel 3, so (3, 0) keeps the filling while its neighbour is copied.
    DXGLblt(1, &whole, 5, &whole, 0xFF000003);
    EXPECT_EQ(px(5, 3, 0), 0x12345678u);
    EXPECT_EQ(px(5, 2, 0), 0xFF000002u);
    // Entirely outside either surface draws nothing.
    const Rectangle away{10, 10, 12, 12};
    DXGLfillRect(5, nullptr, 0);
    DXGLblt(1, &away, 5, &whole, 0xFFFFFF);
    DXGLblt(1, &whole, 5, &away, 0xFFFFFF);
    for (int i = 0; i < 16; i++) EXPECT_EQ(((uint32_t*)SurfaceTable[5]->pixels)[i], 0u);
    // The unclipped copy, given rectangles past the surfaces, still stays inside them.
    const Rectangle huge{-1000, -1000, 1000, 1000};
    // Both rectangles start at -1000, so cutting moves them equally and (0, 0) still goes to (0,
    // 0).
    DXGLbltNoClip(1, &huge, 5, &huge, 0xFFFFFF);
    EXPECT_EQ(px(5, 0, 0), 0xFF000000u);
}

TEST(Surface, CellTables) {
    ASSERT_EQ(DXGLcreateSurf(8, 16, 16, 0), 1);
    // The last entry ends the table by its zero width, although its height is 5; frame 2 therefore
    // does not exist.
    const CellFrame frames[] = {{0, 0, 4, 4, 1, 1}, {4, 0, 4, 4, 2, 2}, {0, 0, 0, 5, 0, 0}};
    EXPECT_EQ(DXGLsetCellTable(8, frames, 1), 1);
    EXPECT_NE(DXGLsurf(8)->cellTable, frames);
    // This flag marks a table copied for the surface. A borrowed one has flags 0, as checked
    // further down.
    EXPECT_EQ(DXGLsurf(8)->cellTableFlags, 0x80000000u);
    // An empty table with copy is refused; the old one stays.
    const CellFrame empty[] = {{0, 0, 0, 0, 0, 0}};
    EXPECT_EQ(DXGLsetCellTable(8, empty, 1), 0);
    EXPECT_EQ(DXGLsurf(8)->cellTable[1].srcX, 4);
    EXPECT_EQ(DXGLsetCellTable(8, nullptr, 0), 0);

    CellRec* c = CELLallocContext(3);
    ASSERT_TRUE(c);
    c->srcSurface = 8;
    c->shown = 1;
    // With -1 for the surface the frame is looked up in surface 8, the one the cell already has.
    EXPECT_EQ(DXGLsetCellFrame(3, 1, -1), 1);
    EXPECT_EQ(c->srcX, 4);
    EXPECT_EQ(c->originX, 2);
    EXPECT_EQ(c->dirty, 1);
    // Cleared by hand so that the next call would show if it set the mark again.
    c->dirty = 0;
    EXPECT_EQ(DXGLsetCellFrame(3, 1, 8), 1);  // already applied: dirty untouched
    EXPECT_EQ(c->dirty, 0);
    c->shown = 0;
    EXPECT_EQ(DXGLsetCellFrame(3, 0, 8), 1);  // changes, but a hidden cell stays clean
    EXPECT_EQ(c->srcX, 0);
    EXPECT_EQ(c->dirty, 0);
    // Frame numbers past the table, missing cells and surfaces do nothing.
    EXPECT_EQ(DXGLsetCellFrame(3, 2, 8), 0);
    EXPECT_EQ(DXGLsetCellFrame(3, -1, 8), 0);
    EXPECT_EQ(DXGLsetCellFrame(4, 0, 8), 0);
    EXPECT_EQ(DXGLsetCellFrame(3, 0, 9), 0);
    // A borrowed table is stored as given and measured up to its terminator.
    EXPECT_EQ(DXGLsetCellTable(8, frames, 0), 1);
    // The surface keeps the caller's pointer, so the array has to outlive its use there; here the
    // table is detached before the array goes out of scope.
    EXPECT_EQ(DXGLsurf(8)->cellTable, frames);
    EXPECT_EQ(DXGLsurf(8)->cellTableFlags, 0u);
    EXPECT_EQ(DXGLsetCellFrame(3, 1, 8), 1);
    EXPECT_EQ(DXGLsetCellFrame(3, 2, 8), 0);
    EXPECT_EQ(DXGLfreeCellTable(8), 1);
    EXPECT_EQ(DXGLsetCellFrame(3, 0, 8), 0);
}

}  // namespace
