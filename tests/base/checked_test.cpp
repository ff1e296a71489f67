/*
 * Tests the arithmetic and copy helpers that give a defined result where plain C++ would be
 * undefined or would trap, such as a zero divisor, an overflow or a text too long for its buffer.
 */
#include "base/checked.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

TEST(Checked, DivisionNeverTraps) {
    // -7 / 2 truncates to -3 with remainder -1; a zero divisor gives 0 for both.
    struct Case {
        int32_t a, b, q, r;
    } cases[] = {
        {7, 2, 3, 1},   {7, -2, -3, 1}, {-7, 2, -3, -1}, {7, 0, 0, 0},
        {INT32_MIN, -1, INT32_MIN, 0},  {INT32_MIN, 1, INT32_MIN, 0}, {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SAFEdiv(c.a, c.b), c.q) << c.a << "/" << c.b;
        EXPECT_EQ(SAFEmod(c.a, c.b), c.r) << c.a << "%" << c.b;
    }
    EXPECT_EQ(SAFEudiv(7, 0), 0u);
    EXPECT_EQ(WRAPadd(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(WRAPmul(0x10000, 0x10000), 0);
    EXPECT_EQ(WRAPneg(INT32_MIN), INT32_MIN);
}

TEST(Checked, FloatToIntSaturatesAsX86) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Halves go to the even neighbour, 2.5 to 2 but 3.5 to 4. Whatever doesn't fit in 32 bits
    // gives INT32_MIN, large positive values included.
    struct Case {
        double v;
        int32_t trunc, round;
    } cases[] = {
        {1.7, 1, 2},          {-1.7, -1, -2},       {2.5, 2, 2},  {3.5, 3, 4},
        {2147483647.0, INT32_MAX, INT32_MAX},       {2147483648.0, INT32_MIN, INT32_MIN},
        {-2147483648.0, INT32_MIN, INT32_MIN},      {-2147483649.0, INT32_MIN, INT32_MIN},
        {inf, INT32_MIN, INT32_MIN}, {-inf, INT32_MIN, INT32_MIN}, {nan, INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(F2Itrunc(c.v), c.trunc) << c.v;
        EXPECT_EQ(F2Iround(c.v), c.round) << c.v;
    }
}

TEST(Checked, BoundedCopyCutsAtCharacters) {
    char buf[4];
    EXPECT_EQ(STRcopy(buf, sizeof buf, "abcdef"), 3u);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(STRcopy(buf, sizeof buf, "a\x83\x65\x83\x58"), 3u);  // two characters fit
    // Two letters, a two-byte character and the terminator would need 5 bytes.
    EXPECT_EQ(STRcopy(buf, sizeof buf, "ab\x83\x65"), 2u);         // the last would be split
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(STRcopy(buf, 1, "abc"), 0u);
    EXPECT_STREQ(buf, "");
}

}  // namespace
