// Mesh grids: allocation against the 16-bit header, single nodes and the generators.
#include <gtest/gtest.h>
#include <utility>
#include <vector>
#include "cmdcall.h"
#include "effects/efftable.h"
#include "effects/mesh.h"
#include "files/random.h"
#include "script/vars.h"

namespace {

using Vec = std::pair<int32_t, int32_t>;

Vec node(int32_t slot, int32_t c, int32_t r) {
    GlobalVars[50] = GlobalVars[51] = 0x7EEE;
    CALLcmd("PDiv16Get", {slot, c, r, 50, 51});
    return {GlobalVars[50], GlobalVars[51]};
}
std::vector<uint32_t> words(int32_t slot) {
    const uint32_t n = TBLsize(slot) / 4;
    const uint8_t* b = TBLat(slot, 0, 4 * (int64_t)n);
    std::vector<uint32_t> out(n);
    for (uint32_t i = 0; i < n; i++) out[i] = b[4 * i] | b[4 * i + 1] << 8 | b[4 * i + 2] << 16 | (uint32_t)b[4 * i + 3] << 24;
    return out;
}
void autoGrid(int32_t slot, int32_t mode, std::vector<int32_t> a) {
    a.resize(12);
    TBLgridAuto(slot, mode, a.data());
}

TEST(Mesh, AllocationKeepsTheSidesTheHeaderCanHold) {
    CALLcmd("PDiv16Alloc", {1, 3, 2});
    EXPECT_EQ(TBLsize(1), 4u + 4 * 3 * 2);
    EXPECT_EQ(words(1)[0], 3u | 2u << 16);
    // 65535 fits the header.
    CALLcmd("PDiv16Alloc", {2, 65535, 1});
    EXPECT_EQ(TBLsize(2), 4u + 4 * 65535);
    // Sides the header cannot hold leave the slot empty instead of a block whose header
    // claims fewer nodes than it holds; the largest sides are sized in 64 bits and
    // refused by the cap.
    for (auto [c, r] : {std::pair{65536, 1}, {1, 65536}, {-1, 4}, {4, -1}, {65535, 65535}}) {
        CALLcmd("PDiv16Alloc", {2, c, r});
        EXPECT_FALSE(TBLholds(2)) << c << "x" << r;
    }
}

TEST(Mesh, SetPointModes) {
    CALLcmd("PDiv16Alloc", {0, 4, 4});
    struct Case {
        int32_t mode, x, y, angle, radius;
        Vec want;
    } cases[] = {
        {16, 99, 99, 0, 10, {10, 0}},
        {16, 99, 99, 16384, 10, {0, 10}},
        {32, 3, 4, 0, 0, {2, 3}},            // turned by atan2, pushed to 5: the shifts truncate
        {32, 40000, 40000, 0, 0, {0, -32768}},  // x*x + y*y wraps negative: sqrt NaN saturates
        {0, -5, 70000, 0, 0, {-5, (int16_t)70000}},
        {7, 1, 2, 3, 4, {1, 2}},
    };
    for (const Case& c : cases) {
        CALLcmd("PDiv16Set", {0, 1, 2, c.mode, c.x, c.y, c.angle, c.radius});
        EXPECT_EQ(node(0, 1, 2), c.want) << "mode " << c.mode << " x " << c.x;
    }
    EXPECT_EQ(node(0, 0, 0), Vec(0, 0));
    // Nodes outside the grid and negative variables: nothing read or written.
    const std::vector<uint32_t> before = words(0);
    CALLcmd("PDiv16Set", {0, 4, 0, 0, 1, 1, 0, 0});
    CALLcmd("PDiv16Set", {0, 0, -1, 0, 1, 1, 0, 0});
    CALLcmd("PDiv16Set", {0, INT32_MAX, INT32_MAX, 0, 1, 1, 0, 0});
    EXPECT_EQ(words(0), before);
    EXPECT_EQ(node(0, 4, 0), Vec(0x7EEE, 0x7EEE));
    GlobalVars[51] = 9;
    CALLcmd("PDiv16Get", {0, 1, 2, 50, -1});
    EXPECT_EQ(GlobalVars[50], 1);
    EXPECT_EQ(GlobalVars[51], 9);
}

TEST(Mesh, GridsAreCheckedAgainstTheSlotOnEveryUse) {
    // A block whose header does not match its size (another kind of table, or a forged
    // one) is no grid: nothing is read or written.
    uint8_t* b = TBLalloc(3, 12);
    b[0] = 0xFF;
    b[1] = 0xFF;
    b[2] = 0xFF;
    b[3] = 0xFF;
    const std::vector<uint32_t> before = words(3);
    CALLcmd("PDiv16Set", {3, 1, 0, 0, 5, 5, 0, 0});
    autoGrid(3, 19, {0, 0, 0, 0});
    EXPECT_EQ(node(3, 0, 0), Vec(0x7EEE, 0x7EEE));
    EXPECT_EQ(words(3), before);
    // A grid of no columns or rows is left unchanged by every generator.
    CALLcmd("PDiv16Alloc", {4, 0, 9});
    for (int32_t mode : {0, 1, 16, 17, 18, 19, 128}) autoGrid(4, mode, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    EXPECT_EQ(words(4), std::vector<uint32_t>({9u << 16}));
    TBLfree(3);
}

TEST(Mesh, WaveJitterAndUnknownModes) {
    CALLcmd("PDiv16Alloc", {0, 2, 2});
    // A6 = 100; A8 = 0 per row; A10 = 32768 per row: row 0 full amplitude, row 1 none.
    // The phase A5 + A7 per column: a quarter turn from column 0 to column 1.
    CALLcmd("PDiv16Auto", {0, 0, 0, 0, 0, 100, 16384, 0, 0, 32768});
    EXPECT_EQ(node(0, 0, 0), Vec(100, 0));
    EXPECT_EQ(node(0, 1, 0), Vec(0, 100));
    EXPECT_EQ(node(0, 0, 1), Vec(0, 0));
    // Modes without a generator change nothing.
    const std::vector<uint32_t> before = words(0);
    for (int32_t mode : {2, 20, -1, 129}) CALLcmd("PDiv16Auto", {0, mode, 1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(words(0), before);
    // Jitter: two draws per node, each vector no longer than A6.
    RNDstate = 1234;
    CALLcmd("PDiv16Auto", {0, 1, 0, 0, 0, 40});
    const uint32_t after = RNDstate;
    RNDstate = 1234;
    for (int i = 0; i < 8; i++) RNDnext(65536);
    EXPECT_EQ(RNDstate, after);
    for (int c = 0; c < 2; c++)
        for (int r = 0; r < 2; r++) {
            const Vec v = node(0, c, r);
            EXPECT_LE(v.first * v.first + v.second * v.second, 40 * 40);
        }
}

TEST(Mesh, RippleAndSwirl) {
    CALLcmd("PDiv16Alloc", {0, 3, 2});
    // Centre (0, 0), phase 0, amplitude 50, wavelength 32 pixels, no fade, along +x:
    // distances 0, 16 and 32 give crest, trough, crest.
    autoGrid(0, 16, {0, 0, 0, 50, 32, 0, 0, 0});
    EXPECT_EQ(node(0, 0, 0), Vec(50, 0));
    EXPECT_EQ(node(0, 1, 0), Vec(-50, 0));
    EXPECT_EQ(node(0, 2, 0), Vec(50, 0));
    // Along each node's own radius: node (0, 1) lies straight below the centre.
    autoGrid(0, 16, {0, 0, 0, 50, 32, 0, 0, -1});
    EXPECT_EQ(node(0, 0, 1), Vec(0, -50));
    // Fading out between radius 8 and 16: nodes beyond 16 stand still, 16 itself is the
    // end of the quarter cosine.
    autoGrid(0, 16, {0, 0, 0, 50, 32, 8, 16, 0});
    EXPECT_EQ(node(0, 2, 0), Vec(0, 0));
    EXPECT_EQ(node(0, 1, 0), Vec(0, 0));
    EXPECT_EQ(node(0, 0, 0), Vec(50, 0));
    // A wavelength of 0 does not fault.
    autoGrid(0, 16, {0, 0, 0, 50, 0, 0, 0, 0});
    EXPECT_EQ(node(0, 1, 0), Vec(50, 0));

    // Swirl: a quarter turn about the centre moves (16, 0) to (0, 16).
    autoGrid(0, 17, {0, 0, 16384, 1000, 0});
    EXPECT_EQ(node(0, 1, 0), Vec(-16, 16));
    const std::vector<uint32_t> m17 = words(0);
    autoGrid(0, 18, {0, 0, 16384, 1000, 0});
    EXPECT_EQ(words(0), m17);
    // A radius of 0 does not fault at the centre node.
    autoGrid(0, 17, {0, 0, 0, 0, 500});
    EXPECT_EQ(node(0, 0, 0), Vec(0, 0));
}

TEST(Mesh, TwistThenScatter) {
    CALLcmd("PDiv16Alloc", {0, 3, 3});
    for (int i = 0; i < 9; i++) CALLcmd("PDiv16Set", {0, i % 3, i / 3, 0, 7, 7, 0, 0});
    autoGrid(0, 19, {16, 16, 1000, 0, 100});  // R = 0: every node still
    const std::vector<uint32_t> still = words(0);
    for (size_t i = 1; i < still.size(); i++) EXPECT_EQ(still[i], 0u) << i;
    autoGrid(0, 19, {16, 16, 1000, 200, 100});  // R = 2T: out of sight
    EXPECT_EQ(node(0, 2, 1), Vec(-4096, -4096));
    autoGrid(0, 19, {16, 16, 1000, 300, 100});
    EXPECT_EQ(node(0, 0, 0), Vec(-4096, -4096));
    // 0 < R < T: the centre node stays, nodes at or beyond R stand still, others turn.
    autoGrid(0, 19, {16, 16, 16384, 20, 100});
    EXPECT_EQ(node(0, 1, 1), Vec(0, 0));
    EXPECT_EQ(node(0, 0, 0), Vec(0, 0));  // d = 22 >= R
    // Node (2, 1): d = 16 < R, q = (20 - 16) * 16384 / 20 = 3276, turned back from 0 to
    // 62260: (16 cos, 16 sin) = (15.2, -4.9) floored, less (16, 0).
    EXPECT_EQ(node(0, 2, 1), Vec(-1, -5));
}

TEST(Mesh, TiltedPlane) {
    CALLcmd("PDiv16Alloc", {0, 3, 2});
    // No turn, unit scales, viewing distance 256: the plane stands as it is.
    autoGrid(0, 128, {0, 0, 0, 256, 0, 0, 0, 65536, 65536, 0, 0, 0});
    EXPECT_EQ(node(0, 2, 1), Vec(0, 0));
    // Pushed back by A9 = D the plane shows twice as large; moved by A7 = 10.
    autoGrid(0, 128, {0, 0, 0, 256, 10, 0, 256, 65536, 65536, 0, 0, 0});
    EXPECT_EQ(node(0, 2, 1), Vec(32 - 10, 16));
    // Behind the viewer: thrown to the far side, X' = -32 becomes 16384.
    autoGrid(0, 128, {0, 0, 0, 256, 0, 0, -512, 65536, 65536, 0, 0, 0});
    EXPECT_EQ(node(0, 2, 1), Vec(16384 - 32, 16384 - 16));
    // A distance of 0: both denominators 0, X' = Y' = 16384, and the offsets clamp.
    autoGrid(0, 128, {64, 0, 0, 0, 0, 0, 0, 65536, 65536, 0, 0, 0});
    EXPECT_EQ(node(0, 0, 1), Vec(16384, 16384 - 16));
}

}  // namespace
