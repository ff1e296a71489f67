// The wave kernel through the compositor: the zero wave equals the ordinary draw, the
// two shifts move rows and pick source rows as the sine says, the phases count from
// the block's first row whatever the clip, and reads stay inside the source.
#include "effects/wave.h"
#include "files/fptrig.h"
#include "graphics/blt.h"
#include "kernelcell.h"

namespace {

class Wave : public KernelCell {
protected:
    void SetUp() override {
        make(kExtDrawWave, 32, 16, 64, 32);
        c->posX = 8;
        c->posY = 4;
    }
};

struct DrawState {
    uint32_t flags;
    int32_t opacity, blend, tone;
    uint32_t key;
};
const DrawState kStates[] = {
    {0x10003, 255, 0, 255, 0xFFFFFF},   // constant opacity, plain copy
    {0x10001, 255, 0, 255, 0xFFFFFF},   // source alpha
    {0x10003, 100, 1, 255, 0xFFFFFF},   // alpha blend at opacity 100
    {0x10001, 200, 2, 90, 0xFFFFFF},    // add, toned
    {0x10003, 255, 3, 255, kcSrc(5, 3)},  // subtract with a key
};

TEST_F(Wave, TableSlotAndTheZeroWaveIsTheOrdinaryDraw) {
    EXPECT_EQ(BLTkernelAt(kKernelExtBase + kExtDrawWave), &BLTwave);
    params(2, {12345, 999, 0, 777, -5});  // phases and steps without amplitude do nothing
    const Rectangle clip{10, 6, 30, 17};
    for (const DrawState& s : kStates) {
        c->drawFlags = s.flags;
        c->opacity = s.opacity;
        c->blendMode = s.blend;
        c->tone = s.tone;
        c->toneColour = 0x102030;
        c->colourKey = s.key;
        for (const Rectangle* cl : {(const Rectangle*)nullptr, &clip}) {
            EXPECT_EQ(drawnLikePeer(cl), "") << s.flags << " " << s.blend << " " << (cl != nullptr);
        }
    }
}

TEST_F(Wave, AQuarterTurnShiftsEveryRowRight) {
    params(1, {10, 16384, 0});
    draw();
    for (int y = 4; y < 20; y++) {
        for (int x = 0; x < 18; x++) EXPECT_EQ(px(2, x, y), kKcBack) << x;  // 8 + 10 columns uncovered
        for (int i = 0; i < 32; i++) EXPECT_EQ(px(2, 18 + i, y), kcSrc(i, y - 4)) << i;
        for (int x = 50; x < 64; x++) EXPECT_EQ(px(2, x, y), kKcBack);
    }
    EXPECT_EQ(px(2, 20, 3), kKcBack);
    EXPECT_EQ(px(2, 20, 20), kKcBack);
}

TEST_F(Wave, ANegativeVerticalShiftShowsLowerRowsAndRepeatsTheLast) {
    params(4, {5, 49152, 0});  // sine -65536: t = -5 on every row
    draw();
    for (int k = 0; k < 16; k++)
        for (int i = 0; i < 32; i += 7) EXPECT_EQ(px(2, 8 + i, 4 + k), kcSrc(i, std::min(k + 5, 15))) << k;
    // A source rectangle lower in its surface shows the neighbouring rows of the surface.
    refill();
    c->srcY = 4;
    c->srcH = 8;
    params(4, {3, 16384, 0});  // t = 3: row k shows surface row 4 + k - 3
    draw();
    for (int k = 0; k < 8; k++) EXPECT_EQ(px(2, 9, 4 + k), kcSrc(1, 1 + k)) << k;
    EXPECT_EQ(px(2, 9, 12), kKcBack);
}

TEST_F(Wave, ProductsRoundDownAndThePhasesCountFromTheFirstRow) {
    // Just past half a turn the sine is a small negative number: amplitude 1 shifts by -1.
    ASSERT_LT(FIXsin(32768 + 10), 0);
    ASSERT_GT(FIXsin(32768 + 10), -65536);
    params(1, {1, 32768 + 10, 0});
    draw();
    EXPECT_EQ(px(2, 7, 4), kcSrc(0, 0));
    EXPECT_EQ(px(2, 39, 4), kKcBack);
    // A travelling wave drawn under a clip whose top and bottom lie inside the block.
    params(1, {6, 1000, 3000, 2, 500, 7000});
    refill();
    draw();
    const Rectangle clip{0, 9, 64, 14};
    draw(4, &clip);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 64; x++) {
            const bool inside = y >= 9 && y < 14;
            EXPECT_EQ(px(4, x, y), inside ? px(2, x, y) : kKcBack) << x << " " << y;
        }
}

TEST_F(Wave, SurfacesMissingMirroredCellsAndRectanglesPastTheSource) {
    const int32_t prm[6] = {4, 0, 1000, 4, 0, 3000};
    const Rectangle d{5, 5, 0, 0}, s{0, 0, 32, 16}, clip{0, 0, 64, 32};
    EXPECT_EQ(BLTwave(9, &d, &clip, nullptr, 1, &s, nullptr, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF), 0);
    EXPECT_EQ(BLTwave(2, &d, &clip, nullptr, 9, &s, nullptr, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF), 0);
    const Rectangle mirrored{31, 0, -1, 16};
    EXPECT_EQ(BLTwave(2, &d, &clip, nullptr, 1, &mirrored, nullptr, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF), 1);
    EXPECT_EQ(px(2, 5, 5), kKcBack);
    // Columns beyond the source surface are not read: only its 32 columns are drawn.
    const Rectangle wide{-20, 0, 52, 16};
    const int32_t flat[6] = {};
    EXPECT_EQ(BLTwave(2, &d, &clip, nullptr, 1, &wide, nullptr, nullptr, 0, 0, 0, flat, nullptr, 0, 0xFFFFFF), 1);
    EXPECT_EQ(px(2, 5 + 20, 5), kcSrc(0, 0));
    EXPECT_EQ(px(2, 5 + 19, 5), kKcBack);
    EXPECT_EQ(px(2, 5 + 20 + 31, 5), kcSrc(31, 0));
    EXPECT_EQ(px(2, 5 + 20 + 32, 5), kKcBack);
    const Rectangle far{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    EXPECT_EQ(BLTwave(2, &far, &clip, nullptr, 1, &far, &far, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF), 1);
    // A surface drawn onto itself reads each row before it writes it.
    const Rectangle self{0, 0, 8, 1}, at{1, 0, 0, 0};
    EXPECT_EQ(BLTwave(1, &at, &clip, nullptr, 1, &self, nullptr, nullptr, 0, 0, 0, flat, nullptr, 0, 0xFFFFFF), 1);
    for (int x = 1; x < 9; x++) EXPECT_EQ(px(1, x, 0), kcSrc(x - 1, 0)) << x;
}

}  // namespace
