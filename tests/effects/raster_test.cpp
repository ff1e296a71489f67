#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include "cmdcall.h"
#include "effects/efftable.h"
#include "effects/raster.h"
#include "files/random.h"
#include "script/vars.h"

namespace {

int16_t comp(int32_t slot, int32_t i, int k) {
    const uint8_t* r = TBLat(slot, 6 * i + 2 * k, 2);
    return r ? (int16_t)(r[0] | r[1] << 8) : (int16_t)0x7EEE;
}
std::vector<int32_t> column(int32_t slot, int k) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < (int32_t)TBLcount(slot, 6); i++) out.push_back(comp(slot, i, k));
    return out;
}
void fill(int32_t slot, int k, std::vector<int32_t> values) {
    for (int32_t i = 0; i < (int32_t)values.size(); i++) {
        GlobalVars[10] = values[(size_t)i];
        CALLcmd("RstExSet", {slot, i, k == 0 ? 10 : -1, k == 1 ? 10 : -1, k == 2 ? 10 : -1});
    }
}

TEST(Raster, RampsAndModeBytes) {
    CALLcmd("RstExAlloc", {1, 4});
    ASSERT_EQ(TBLsize(1), 24u);
    fill(1, 1, {7, 7, 7, 7});
    fill(1, 2, {-1, -2, -3, -4});
    CALLcmd("RstExAuto", {1, 16, 0, 4, 0, 100});
    EXPECT_EQ(column(1, 0), std::vector<int32_t>({0, 25, 50, 75}));
    EXPECT_EQ(column(1, 1), std::vector<int32_t>({7, 7, 7, 7}));
    EXPECT_EQ(column(1, 2), std::vector<int32_t>({-1, -2, -3, -4}));
    // The lowest byte belongs to component 0: 0 leaves it, 16 ramps 1, 255 clears 2.
    CALLcmd("RstExAuto", {1, 0xFF1000, 0, 4, 0, 100});
    EXPECT_EQ(column(1, 0), std::vector<int32_t>({0, 25, 50, 75}));
    EXPECT_EQ(column(1, 1), std::vector<int32_t>({7, 32, 57, 82}));
    EXPECT_EQ(column(1, 2), std::vector<int32_t>({0, 0, 0, 0}));
    // Mode bytes below 16 or outside the table of generators change nothing.
    CALLcmd("RstExAuto", {1, 0x0F1136, 0, 4, 5, 5, 5, 5, 5});
    EXPECT_EQ(column(1, 1), std::vector<int32_t>({7, 32, 57, 82}));
    // A range reaching outside the table writes only the records inside, with the values
    // of the whole range: from -4 to 8 the ramp is (i + 4) * 100.
    CALLcmd("RstExAuto", {1, 0xFF, 0, 4});
    CALLcmd("RstExAuto", {1, 16, -4, 8, 0, 1200});
    EXPECT_EQ(column(1, 0), std::vector<int32_t>({400, 500, 600, 700}));
    CALLcmd("RstExAuto", {1, 0x101000, INT32_MIN, INT32_MAX, 1, 2});  // ends at once
    CALLcmd("RstExAuto", {1, 0xFF, 3, 3});  // empty ranges: nothing
    CALLcmd("RstExAuto", {1, 0xFF, 3, 1});
    EXPECT_EQ(comp(1, 3, 0), 700);
}

TEST(Raster, Waves) {
    CALLcmd("RstExAlloc", {2, 8});
    struct Case {
        int32_t mode, a, b, c;
        std::vector<int32_t> expect;
    } cases[] = {
        // Square: the phase passes 32768 every two records.
        {32, 5, 0, 16384, {5, 5, -5, -5, 5, 5, -5, -5}},
        // Triangle over a turn in eight steps, amplitude 100.
        {33, 100, 0, 8192, {0, 50, 100, 50, 0, -50, -100, -50}},
        // Sine in quarter turns, amplitude 1000; the phase starts at b.
        {34, 1000, 16384, 16384, {1000, 0, -1000, 0, 1000, 0, -1000, 0}},
        // The phase starts from b AND 0xFFFF.
        {32, 3, 0x18000, 0, {-3, -3, -3, -3, -3, -3, -3, -3}},
    };
    for (const Case& c : cases) {
        CALLcmd("RstExAuto", {2, 0xFF, 0, 8});
        CALLcmd("RstExAuto", {2, c.mode, 0, 8, c.a, c.b, c.c});
        EXPECT_EQ(column(2, 0), c.expect) << c.mode;
    }
    // Added to what is there, with 16-bit wrap-around; in a range from -1 the phase of
    // record 0 is one step on.
    fill(2, 0, {32767, 0, 0, 0, 0, 0, 0, 0});
    CALLcmd("RstExAuto", {2, 32, -1, 3, 5, 0, 16384});
    EXPECT_EQ(column(2, 0), std::vector<int32_t>({-32764, -5, -5, 0, 0, 0, 0, 0}));
    // Values past 16 bits wrap too: 36 + 0x7FFFFFFF keeps its low half, 35.
    fill(2, 0, {36});
    CALLcmd("RstExAuto", {2, 32, 0, 1, INT32_MAX});
    EXPECT_EQ(comp(2, 0, 0), 35);
}

TEST(Raster, ScaleAndClear) {
    CALLcmd("RstExAlloc", {3, 6});
    fill(3, 2, {-3, 3, 100, -32768, 32767, 1});
    CALLcmd("RstExAuto", {3, 50 << 16, 0, 6, 32768});
    EXPECT_EQ(column(3, 2), std::vector<int32_t>({-1, 1, 50, -16384, 16383, 0}));
    CALLcmd("RstExAuto", {3, 50 << 16, 0, 6, 0x30000});  // factor 3: 16-bit wrap on store
    EXPECT_EQ(column(3, 2), std::vector<int32_t>({-3, 3, 150, -49152 + 65536, 49149 - 65536, 0}));
    CALLcmd("RstExAuto", {3, 255 << 16, 1, 5});
    EXPECT_EQ(column(3, 2), std::vector<int32_t>({-3, 0, 0, 0, 0, 0}));
}

TEST(Raster, RandomGeneratorsDrawInOrder) {
    CALLcmd("RstExAlloc", {4, 16});
    // Noise from -a to a, one draw per record.
    RNDstate = 12345;
    CALLcmd("RstExAuto", {4, 35, 0, 16, 3});
    RNDstate = 12345;
    for (int32_t i = 0; i < 16; i++) EXPECT_EQ(comp(4, i, 0), (int32_t)RNDnext(7) - 3) << i;
    // Shuffle: a permutation of the component, the others untouched.
    std::vector<int32_t> v;
    for (int32_t i = 0; i < 16; i++) v.push_back(i * 3);
    fill(4, 1, v);
    const std::vector<int32_t> zero = column(4, 2);
    CALLcmd("RstExAuto", {4, 48 << 8, 0, 16});
    std::vector<int32_t> got = column(4, 1);
    EXPECT_NE(got, v);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, v);
    EXPECT_EQ(column(4, 2), zero);
    // Wavelets: centre, amplitude, width and a spare draw each; one sine period over the
    // width (8 steps of an eighth turn at amplitude 1000).
    CALLcmd("RstExAuto", {4, 0xFF0000, 0, 16});
    RNDstate = 777;
    CALLcmd("RstExAuto", {4, 49 << 16, 0, 16, 1000, 1000, 8, 8, 1});
    RNDstate = 777;
    const int32_t centre = (int32_t)RNDnext(16);
    RNDnext(0);
    RNDnext(0);
    RNDnext(2);
    const uint32_t after = RNDstate;
    const int32_t period[8] = {0, 707, 1000, 707, 0, -707, -1000, -707};
    for (int32_t j = 0; j < 16; j++) {
        const int32_t at = j - centre + 4;
        EXPECT_EQ(comp(4, j, 2), at >= 0 && at < 8 ? period[at] : 0) << j << " centre " << centre;
    }
    RNDstate = 777;
    CALLcmd("RstExAuto", {4, 49 << 16, 0, 16, 1000, 1000, 8, 8, 1});
    EXPECT_EQ(RNDstate, after);
}

TEST(Raster, WaveletsWithHugeWidthsAndCountsEnd) {
    CALLcmd("RstExAlloc", {5, 64});
    // d < c draws a width from a negative (huge unsigned) range; e is capped.
    CALLcmd("RstExAuto", {5, 49, 0, 64, 10, 20, 8, 0, INT32_MAX});
    CALLcmd("RstExAuto", {5, 49, INT32_MIN, INT32_MAX, 10, 20, INT32_MIN, INT32_MAX, 100});
    CALLcmd("RstExAuto", {5, 49, 10, 5, 10, 20, 8, 16, 100});  // empty range: nothing written
    EXPECT_EQ(TBLsize(5), 64u * 6);
}

TEST(Raster, AllocGetAndSet) {
    CALLcmd("RstExAlloc", {6, 3});
    GlobalVars[20] = 0x12345;
    GlobalVars[21] = -2;
    GlobalVars[22] = 9;
    CALLcmd("RstExSet", {6, 1, 20, 21, 22});
    EXPECT_EQ(comp(6, 1, 0), 0x2345);  // the low 16 bits
    CALLcmd("RstExSet", {6, 1, -1, 5000, 20});  // numbers outside the variables: skipped
    EXPECT_EQ(comp(6, 1, 0), 0x2345);
    EXPECT_EQ(comp(6, 1, 1), -2);
    EXPECT_EQ(comp(6, 1, 2), 0x2345);
    GlobalVars[30] = GlobalVars[31] = GlobalVars[32] = 55;
    CALLcmd("RstExGet", {6, 1, 30, -1, 32});
    EXPECT_EQ(GlobalVars[30], 0x2345);
    EXPECT_EQ(GlobalVars[31], 55);  // negative number: that component skipped
    EXPECT_EQ(GlobalVars[32], 0x2345);
    fill(6, 1, {-7});
    CALLcmd("RstExGet", {6, 0, -1, 31, -1});
    EXPECT_EQ(GlobalVars[31], -7);  // sign-extended
    for (int32_t index : {3, -1, INT32_MAX}) {
        CALLcmd("RstExGet", {6, index, 30, 31, 32});
        CALLcmd("RstExSet", {6, index, 20, 20, 20});
    }
    EXPECT_EQ(GlobalVars[30], 0x2345);
    // reset 0 with the same count keeps the table; another count or reset 1 zeroes it.
    CALLcmd("RstExAlloc", {6, 3, 0});
    EXPECT_EQ(comp(6, 1, 1), -2);
    CALLcmd("RstExAlloc", {6, 3});
    EXPECT_EQ(comp(6, 1, 1), 0);
    CALLcmd("RstExSet", {6, 1, 20, 21, 22});
    CALLcmd("RstExAlloc", {6, 4, 0});
    EXPECT_EQ(TBLsize(6), 24u);
    EXPECT_EQ(comp(6, 1, 1), 0);
    CALLcmd("RstExAlloc", {6, -2, 0});
    EXPECT_FALSE(TBLholds(6));
    CALLcmd("RstExAlloc", {6, 0, 0});  // an empty table, kept by reset 0 afterwards
    EXPECT_TRUE(TBLholds(6));
    CALLcmd("RstExAlloc", {6, 0, 0});
    EXPECT_TRUE(TBLholds(6));
}

TEST(Raster, ReplacesATableOfAnotherKind) {
    CALLcmd("LTblAlloc", {7, 1});  // 32 bytes
    CALLcmd("RstExAlloc", {7, 2, 0});
    EXPECT_EQ(TBLsize(7), 12u);
    CALLcmd("PalAlloc", {7, 3});  // 12 bytes: reset 0 keeps it as it is, the slots carry no kind
    CALLcmd("PalSet", {7, 0, 0x00050004, 0, 0});
    CALLcmd("RstExAlloc", {7, 2, 0});
    EXPECT_EQ(comp(7, 0, 0), 4);
    EXPECT_EQ(comp(7, 0, 1), 5);
}

}  // namespace
