#include <gtest/gtest.h>
#include <vector>
#include "cmdcall.h"
#include "effects/axismap.h"
#include "effects/efftable.h"
#include "effects/palette.h"

namespace {

uint32_t pk(int32_t low, int32_t high) { return (uint32_t)(uint16_t)low | (uint32_t)(uint16_t)high << 16; }

std::vector<uint32_t> words(int32_t slot, int32_t from, int32_t n) {
    const uint32_t* w = reinterpret_cast<const uint32_t*>(TBLat(slot, 4 * from, 4 * n));
    return w ? std::vector<uint32_t>(w, w + n) : std::vector<uint32_t>{};
}

TEST(AxisMap, PolarThreeByThree) {
    CALLcmd("AxisMapCtrl", {0, 4, 3, 3, 2, 4});
    ASSERT_EQ(TBLsize(4), (9u + 2 + 4) * 4 + 20);
    EXPECT_EQ(words(4, 0, 2), std::vector<uint32_t>({pk(3, 3), pk(2, 4)}));
    // Radius capped at countA - 1; the angle index (A16 * countB) >> 16, negative angles
    // wrapped into the upper half: the corner (0, 0), at -3/4 pi, gets index 2.
    EXPECT_EQ(words(4, 5, 9), std::vector<uint32_t>({pk(1, 2), pk(1, 3), pk(1, 3),  //
                                                     pk(1, 1), pk(0, 0), pk(1, 0),  //
                                                     pk(1, 1), pk(1, 0), pk(1, 0)}));
    EXPECT_EQ(words(4, 14, 6), std::vector<uint32_t>(6, 0u));  // tables A and B start zero
    // dx = dy > 0 is 8191, not 8192: with countB 8 its index is 0, not 1.
    CALLcmd("AxisMapCtrl", {0, 4, 3, 3, 2, 8});
    EXPECT_EQ(words(4, 5 + 8, 1)[0] >> 16, 0u);
    EXPECT_EQ(words(4, 5 + 5, 1)[0] >> 16, 0u);  // (1, 0): 16383 * 8 >> 16
    EXPECT_EQ(words(4, 5 + 1, 1)[0] >> 16, 6u);  // (0, -1): 49153 * 8 >> 16
}

TEST(AxisMap, TunnelAndPolarInverse) {
    // Tunnel: depth countB - 1 at the centre, falling with the distance.
    CALLcmd("AxisMapCtrl", {16, 1, 401, 1, 2, 1000});
    ASSERT_EQ(TBLsize(1), (401u + 2 + 1000) * 4 + 20);
    const std::vector<uint32_t> row = words(1, 5, 401);
    EXPECT_EQ(row[200], pk(0, 999));
    EXPECT_EQ(row[400], pk(0, 285));  // r = 200: 1000 * 80000 / (200 * 1000 + 80000)
    EXPECT_EQ(row[0], pk(0, 285));    // angle pi: 32767 * 2 >> 16 = 0
    // Polar inverse: rows are angle steps (0, a quarter, a half turn), columns radii.
    CALLcmd("AxisMapCtrl", {1, 2, 4, 4, 10, 20});
    const std::vector<uint32_t> m = words(2, 5, 16);
    for (int32_t x = 0; x < 4; x++) {
        EXPECT_EQ(m[x], pk(x + 5, 10)) << x;
        EXPECT_EQ(m[4 + x], pk(5, x + 10)) << x;
        EXPECT_EQ(m[8 + x], pk(5 - x, 10)) << x;
        EXPECT_EQ(m[12 + x], pk(5, 10 - x)) << x;
    }
}

TEST(AxisMap, CountsAreSigned16BitAndNegativeOnesRefused) {
    CALLcmd("AxisMapCtrl", {0, 3, 65536 + 2, 1, 0, 0});  // w = 2
    EXPECT_EQ(TBLsize(3), 2u * 4 + 20);
    for (std::initializer_list<CmdArg> args : {std::initializer_list<CmdArg>{0, 3, -1, 1, 0, 0}, {1, 3, 1, 0xFFFF, 0, 0},
                                               {16, 3, 1, 1, 0x8000, 0}, {0, 3, 1, 1, 0, -5}}) {
        CALLcmd("AxisMapCtrl", {0, 3, 2, 2, 2, 2});
        ASSERT_TRUE(TBLholds(3));
        CALLcmd("AxisMapCtrl", args);
        EXPECT_FALSE(TBLholds(3));
    }
    // Empty maps and slots outside the table: nothing breaks.
    CALLcmd("AxisMapCtrl", {1, 3, 5, 0, 0, 0});
    EXPECT_EQ(TBLsize(3), 20u);
    CALLcmd("AxisMapCtrl", {0, 32, 3, 3, 2, 4});
    CALLcmd("AxisMapCtrl", {0, -1, 3, 3, 2, 4});
}

TEST(AxisMap, TableFills) {
    CALLcmd("AxisMapCtrl", {0, 5, 1, 1, 8, 4});
    const int32_t a = 6, b = 6 + 8;  // word offsets of tables A and B
    CALLcmd("AxisMapCtrl", {256 + 1, 5, -3});           // constant into the high halves of A
    CALLcmd("AxisMapCtrl", {272 + 0, 5, 2, 0, 6, 100}); // ramp into the low halves of A
    EXPECT_EQ(words(5, a, 8), std::vector<uint32_t>({pk(0, -3), pk(0, -3), pk(0, -3), pk(25, -3), pk(50, -3),
                                                     pk(75, -3), pk(100, -3), pk(100, -3)}));
    CALLcmd("AxisMapCtrl", {288 + 2, 5, 100, 1, 0});    // sine: amplitude 100, one period
    CALLcmd("AxisMapCtrl", {304 + 3, 5, 100, 1, 0, 2}); // damped over the first 2 entries
    EXPECT_EQ(words(5, b, 4), std::vector<uint32_t>({pk(0, 0), pk(100, 50), pk(0, 0), pk(-100, 0)}));
    CALLcmd("AxisMapCtrl", {304 + 2, 5, 100, 1, 0, 0}); // d = 0: zero everywhere
    CALLcmd("AxisMapCtrl", {272 + 3, 5, 1, 7, 1, 9});   // a ramp of no length: b at i = a
    EXPECT_EQ(words(5, b, 4), std::vector<uint32_t>({pk(0, 7), pk(0, 7), pk(0, 9), pk(0, 9)}));
    // Modes naming no half, modes past the fills, and slots without an axis map: nothing.
    const std::vector<uint32_t> before = words(5, 0, (int32_t)TBLsize(5) / 4);
    for (int32_t mode : {260, 271, 276, 287, 292, 303, 308, 255, 2, -1})
        CALLcmd("AxisMapCtrl", {mode, 5, 1, 1, 1, 1});
    EXPECT_EQ(words(5, 0, (int32_t)TBLsize(5) / 4), before);
}

TEST(AxisMap, FillsTrustNoHeaderOfAnotherKind) {
    // A palette whose first words look like a header of a far larger map.
    ASSERT_NE(TBLallocWords(8, 7), nullptr);
    CALLcmd("PalSet", {8, 0, (int32_t)pk(1000, 1000), 0, 0});
    CALLcmd("PalSet", {8, 1, (int32_t)pk(8, 8), 0, 0});
    CALLcmd("AxisMapCtrl", {256, 8, 5});
    EXPECT_EQ(words(8, 2, 5), std::vector<uint32_t>(5, 0u));
    // Negative counts in a header of the right size are refused too.
    CALLcmd("PalSet", {8, 0, (int32_t)pk(1, 1), 0, 0});
    CALLcmd("PalSet", {8, 1, (int32_t)pk(-1, 2), 0, 0});
    CALLcmd("AxisMapCtrl", {256 + 2, 8, 5});
    EXPECT_EQ(words(8, 2, 5), std::vector<uint32_t>(5, 0u));
    // A header that fits the size exactly is an axis map: the slots carry no kind.
    CALLcmd("PalSet", {8, 1, (int32_t)pk(0, 1), 0, 0});
    CALLcmd("AxisMapCtrl", {256 + 2, 8, 5});
    EXPECT_EQ(words(8, 6, 1)[0], 5u);
    // The polar map replaces the palette whole.
    CALLcmd("AxisMapCtrl", {0, 8, 2, 2, 1, 1});
    EXPECT_EQ(TBLsize(8), 6u * 4 + 20);
}

struct Burst {
    uint8_t alpha;
    int16_t x, y;
};
Burst burst(int32_t slot, int64_t i) {
    const uint8_t* e = TBLat(slot, 8 * i, 8);
    if (!e) return {0xEE, 0x7EEE, 0x7EEE};
    EXPECT_EQ(e[0] | e[1] | e[2], 0);
    return {e[3], (int16_t)(e[4] | e[5] << 8), (int16_t)(e[6] | e[7] << 8)};
}

TEST(BurstMap, OffsetsAndAlphas) {
    // 2 speeds, 4 angles, 4 time steps, not scaled.
    CALLcmd("PrmMapCtrl", {0, 9, 1, 2, 2, 1});
    ASSERT_EQ(TBLsize(9), 32u * 8);
    const uint8_t alphas[4] = {255, 226, 141, 0};  // 255 * (9 - k*k) / 3 / 3
    for (int64_t n = 0; n < 32; n++) EXPECT_EQ(burst(9, n).alpha, alphas[n % 4]) << n;
    for (int64_t n = 0; n < 16; n++) {  // speed 0 stays at the centre
        EXPECT_EQ(burst(9, n).x, 0) << n;
        EXPECT_EQ(burst(9, n).y, 0) << n;
    }
    // Speed 1, angle 0: x = k. Angle 1 of 3 steps over a turn: 2 pi / 3.
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(burst(9, 16 + k).x, k);
        EXPECT_EQ(burst(9, 16 + k).y, 0);
    }
    const int16_t x1[4] = {0, 0, -1, -1}, y1[4] = {0, 0, 1, 2};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(burst(9, 20 + k).x, x1[k]) << k;
        EXPECT_EQ(burst(9, 20 + k).y, y1[k]) << k;
    }
    // Scaled down by d = 2: speed 1 at angle 0 moves by k / 2.
    CALLcmd("PrmMapCtrl", {0, 9, 1, 2, 2, 2});
    EXPECT_EQ(burst(9, 19).x, 1);
}

TEST(BurstMap, DegenerateSizesAndRelease) {
    // One time step, one angle, no division by zero; d = 0 gives no offset.
    CALLcmd("PrmMapCtrl", {0, 10, 3, 0, 0, 1});
    ASSERT_EQ(TBLsize(10), 8u * 8);
    for (int64_t n = 0; n < 8; n++) {
        EXPECT_EQ(burst(10, n).alpha, 255);
        EXPECT_EQ(burst(10, n).x, 0);
    }
    CALLcmd("PrmMapCtrl", {0, 10, 2, 1, 1, 0});
    for (int64_t n = 0; n < 16; n++) {
        EXPECT_EQ(burst(10, n).x, 0) << n;
        EXPECT_EQ(burst(10, n).y, 0) << n;
    }
    // Exponents: negative ones and a sum past the cap (29 and more wrapped the size).
    for (std::initializer_list<CmdArg> args : {std::initializer_list<CmdArg>{0, 10, -1, 2, 2, 1}, {0, 10, 10, 10, 9, 1},
                                               {0, 10, 29, 0, 0, 1}, {0, 10, INT32_MAX, INT32_MAX, 2, 1}}) {
        CALLcmd("PrmMapCtrl", {0, 10, 0, 0, 0, 1});
        ASSERT_TRUE(TBLholds(10));
        CALLcmd("PrmMapCtrl", args);
        EXPECT_FALSE(TBLholds(10));
    }
    CALLcmd("PrmMapCtrl", {255, 10});  // empty: nothing
    EXPECT_FALSE(TBLholds(10));
    CALLcmd("PrmMapCtrl", {0, 10, 1, 1, 1, 1});
    CALLcmd("PrmMapCtrl", {7, 10});  // no such mode
    EXPECT_TRUE(TBLholds(10));
    CALLcmd("PrmMapCtrl", {255, 10});
    EXPECT_FALSE(TBLholds(10));
}

}  // namespace
