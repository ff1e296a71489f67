/*
 * Pins the fixed-point trigonometry to exact integers, so a change from truncation to rounding
 * shows up as an off-by-one. A full turn is 65536 angle units, a cosine of 1 is 65536, and
 * distances carry 8 fraction bits. The cosine table covers a quarter turn in 4096 steps, so four
 * neighbouring angles share one entry.
 */
#include "files/fptrig.h"

#include <gtest/gtest.h>

TEST(FixedTrig, CosineTableEntries) {
    const int32_t* t = FIXcosTable();
    EXPECT_EQ(t[0], 65536);
    EXPECT_EQ(t[4096], 0);
    // cos(h * i / 4096) * 65536 with h = pi/2 in single precision, truncated.
    EXPECT_EQ(t[1], 65535);
    // cos(pi / 4) * 65536 is about 46340.95; rounding to nearest would give 46341 and fail.
    EXPECT_EQ(t[2048], 46340);
    EXPECT_EQ(t[4095], 25);
    EXPECT_EQ(t[1024], 60547);
    EXPECT_EQ(t[3072], 25079);
    // Entries where the single-precision half pi differs from cos(i * pi / 8192).
    EXPECT_EQ(t[2369], 40299);
    EXPECT_EQ(t[3208], 21888);
    EXPECT_EQ(t[3867], 5747);
    EXPECT_EQ(t[3984], 2813);
}

TEST(FixedTrig, QuadrantEdgesAndWrap) {
    // The last two cases show the table step: 3 / 4 = 0 picks entry 0, 4 / 4 = 1 picks entry 1.
    struct Case {
        int32_t angle, cos;
    } cases[] = {
        {0, 65536}, {16384, 0}, {32768, -65536}, {49152, 0}, {65536, 65536}, {-16384, 0}, {-32768, -65536},
        {8192, 46340}, {24576, -46340}, {40960, -46340}, {57344, 46340}, {3, 65536}, {4, 65535},
    };
    for (const Case& c : cases) EXPECT_EQ(FIXcos(c.angle), c.cos) << c.angle;
    EXPECT_EQ(FIXcos(65536 + 100), FIXcos(100));
    // 0x7FFF0000 is 32767 whole turns, so the low 16 bits alone decide the result.
    EXPECT_EQ(FIXcos(0x7FFF0000 + 100), FIXcos(100));
    EXPECT_EQ(FIXsin(16384), 65536);
    EXPECT_EQ(FIXsin(0), 0);
    EXPECT_EQ(FIXsin(-16384), -65536);
    for (int a = 0; a < 65536; a += 97) {
        EXPECT_GE(FIXcos(a), -65536);
        EXPECT_LE(FIXcos(a), 65536);
    }
}

TEST(FixedTrig, AngleAndDistance) {
    struct Case {
        int32_t dx, dy, angle, dist;
    } cases[] = {
        {1, 0, 0, 256},        {0, 1, 16384, 256},     {-1, 0, 32768, 256},  {0, -1, 49152, 256},
        {0, 0, 0, 0},          {1000, 0, 0, 256000},   {0, 1000, 16384, 256000},
        // atan2(4, 3) x 32768 / pi (pi in single precision) = 9672.04; + 0.5, truncated.
        {3, 4, 9672, 1280},    {4, 3, 6712, 1280},
        {-3, 4, 32768 - 9672, 1280}, {3, -4, 65536 - 9672, 1280}, {-3, -4, 65536 - (32768 - 9672), 1280},
        {-1000, 0, 32768, 256000},
    };
    for (const Case& c : cases) {
        // No case expects -7, so an output left unwritten fails, also for the zero vector.
        int32_t a = -7, d = -7;
        FIXatan2Dist(&a, &d, c.dx, c.dy);
        EXPECT_EQ(a, c.angle) << c.dx << "," << c.dy;
        EXPECT_EQ(d, c.dist) << c.dx << "," << c.dy;
    }
    int32_t a = 0;
    FIXatan2Dist(&a, nullptr, 100, 100);
    EXPECT_EQ(a, 8192);
    FIXatan2Dist(&a, nullptr, -100, -100);
    EXPECT_EQ(a, 40960);
    // Long vectors interpolate without overflowing the widened sums.
    int32_t d = 0;
    FIXatan2Dist(nullptr, &d, 3000000, 4000000);
    EXPECT_NEAR(d, 1280000000, 1000000);  // 32-bit products would have wrapped here
    FIXatan2Dist(&a, &d, 30000, 40000);
    EXPECT_NEAR(d, 50000 * 256, 256);
    // INT32_MIN has no positive counterpart in 32 bits, yet the angle must come out as 225
    // degrees, 40960. The true distance does not fit in 32 bits and is not checked.
    FIXatan2Dist(&a, &d, INT32_MIN, INT32_MIN);
    EXPECT_EQ(a, 40960);
}
