// The raster-table kernel through the compositor: each row takes its record, the key
// ranges choose the rows drawn and the rows moved, and records past the table draw
// nothing.
#include "effects/raster.h"
#include "effects/rasterdraw.h"
#include "graphics/blt.h"
#include "kernelcell.h"

namespace {

class RasterDraw : public KernelCell {
protected:
    int16_t* t = nullptr;
    void SetUp() override {
        make(kExtDrawRaster, 32, 16, 64, 32);
        c->posX = 8;
        c->posY = 4;
        t = TBLallocRaster(5, 40);
        // Slot 5, first record 0, every key drawn, keys 1-9 shifted.
        params(1, {5, 0, -32768, 32767, 1, 9});
    }
    void rec(int i, int16_t a, int16_t b, int16_t key) {
        t[3 * i] = a;
        t[3 * i + 1] = b;
        t[3 * i + 2] = key;
    }
    // Whether row y of surface n shows source row r shifted by s over the block.
    static bool rowIs(int32_t n, int y, int r, int s) {
        for (int i = 0; i < 32; i++)
            if (px(n, 8 + s + i, y) != kcSrc(i, r)) return false;
        return true;
    }
};

TEST_F(RasterDraw, TableSlotAndTheWholeRangeUnshiftedIsTheOrdinaryDraw) {
    EXPECT_EQ(BLTkernelAt(kKernelExtBase + kExtDrawRaster), &BLTrasterTable);
    for (int i = 0; i < 40; i++) rec(i, (int16_t)(i - 20), (int16_t)(i % 5), (int16_t)(i * 1000 - 20000));
    params(5, {1, 0});  // the shifted range is empty
    const Rectangle clip{3, 7, 40, 30};
    for (uint32_t flags : {0x10003u, 0x10001u})
        for (int32_t blend : {0, 2}) {
            c->drawFlags = flags;
            c->blendMode = blend;
            c->opacity = 150;
            c->colourKey = kcSrc(3, 3);
            for (const Rectangle* cl : {(const Rectangle*)nullptr, &clip}) {
                EXPECT_EQ(drawnLikePeer(cl), "") << flags << " " << blend;
            }
        }
    // No key in range: nothing is drawn.
    refill();
    params(3, {1, 0});
    draw();
    drawPeer();
    EXPECT_NE(same(), "");
    EXPECT_EQ(px(2, 8, 4), kKcBack);
}

TEST_F(RasterDraw, EachRowTakesItsOwnRecordWhateverTheClip) {
    c->srcH = 5;
    params(2, {10});
    for (int i = 10; i < 15; i++) rec(i, 0, 0, 100);  // drawn, not shifted
    rec(12, 3, 0, 5);                                 // the third row: shifted by 3
    const Rectangle clip{0, 6, 64, 32};               // the clip's top at the third row
    for (const Rectangle* cl : {(const Rectangle*)nullptr, &clip}) {
        refill();
        draw(2, cl);
        EXPECT_TRUE(rowIs(2, 6, 2, 3));
        EXPECT_EQ(px(2, 8, 6), kKcBack);
        EXPECT_TRUE(rowIs(2, 7, 3, 0));
        EXPECT_EQ(px(2, 8, 5), cl ? kKcBack : kcSrc(0, 1));
    }
}

TEST_F(RasterDraw, ShiftsOffsetsAndTheInclusiveRanges) {
    rec(0, 7, 0, 1);    // lowest shifted key: 7 to the right
    rec(1, 7, 0, 9);    // highest shifted key
    rec(2, 7, 0, 10);   // drawn, not shifted
    rec(3, -1, 0, 5);   // one to the left, not 65535 to the right
    rec(4, 0, 3, 5);    // three rows up from the top row: clamped to row 0
    rec(5, 0, -30, 5);  // past the bottom: the last row
    rec(6, 0, 0, -32768);  // the lowest drawn key
    rec(7, 100, 0, 5);  // wholly right of the clip: skipped
    draw();
    EXPECT_TRUE(rowIs(2, 4, 0, 7));
    for (int x = 8; x < 15; x++) EXPECT_EQ(px(2, x, 4), kKcBack);
    EXPECT_TRUE(rowIs(2, 5, 1, 7));
    EXPECT_TRUE(rowIs(2, 6, 2, 0));
    EXPECT_TRUE(rowIs(2, 7, 3, -1));
    EXPECT_EQ(px(2, 39, 7), kKcBack);
    EXPECT_TRUE(rowIs(2, 8, 1, 0));  // row 4 shows row 4 - 3
    EXPECT_TRUE(rowIs(2, 9, 15, 0));
    EXPECT_TRUE(rowIs(2, 10, 6, 0));
    for (int x = 0; x < 64; x++) EXPECT_EQ(px(2, x, 11), kKcBack);
    // The drawn range narrowed to 10: only the row of key 10 is drawn.
    refill();
    params(3, {10, 10});
    draw();
    EXPECT_TRUE(rowIs(2, 6, 2, 0));
    EXPECT_EQ(px(2, 20, 4), kKcBack);
    EXPECT_EQ(px(2, 20, 5), kKcBack);
}

TEST_F(RasterDraw, RecordsPastTheTableAndTablesThatCannotBeRead) {
    params(2, {30});  // rows 10 and on have no record
    draw();
    EXPECT_TRUE(rowIs(2, 4 + 9, 9, 0));
    EXPECT_EQ(px(2, 8, 4 + 10), kKcBack);
    params(2, {-3});  // rows 0-2 have none either
    refill();
    draw();
    EXPECT_EQ(px(2, 8, 6), kKcBack);
    EXPECT_TRUE(rowIs(2, 7, 3, 0));
    for (int32_t slot : {6, -1, 32}) {
        params(1, {slot, 0});
        refill();
        draw();
        EXPECT_EQ(px(2, 8, 4), kKcBack) << slot;
    }
    TBLalloc(6, 5);  // not one whole record
    params(1, {6});
    draw();
    EXPECT_EQ(px(2, 8, 4), kKcBack);
    const int32_t prm[6] = {5, 0, -32768, 32767, 1, 9};
    const Rectangle d{0, 0, 0, 0}, s{0, 0, 32, 16}, mirrored{0, 15, 32, -1}, clip{0, 0, 64, 32};
    EXPECT_EQ(BLTrasterTable(9, &d, &clip, nullptr, 1, &s, nullptr, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF), 0);
    EXPECT_EQ(BLTrasterTable(2, &d, &clip, nullptr, 9, &s, nullptr, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF), 0);
    EXPECT_EQ(BLTrasterTable(2, &d, &clip, nullptr, 1, &mirrored, nullptr, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF),
              1);
}

}  // namespace
