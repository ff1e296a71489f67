// The mesh-warp kernel: the zero grid draws the source unchanged in shape, displaced
// nodes move and stretch what the cells sample, steps truncate toward zero, and draws
// whose parameters do not fit the grid are refused.
#include "effects/meshwarp.h"

#include <random>

#include "effects/mesh.h"
#include "graphics/blt.h"
#include "kernelcell.h"

namespace {

class MeshWarp : public KernelCell {
protected:
    uint32_t* g = nullptr;
    int32_t cols = 5;
    void SetUp() override {
        make(kExtDrawMeshWarp, 48, 32, 96, 64);
        c->posX = 8;
        c->posY = 4;
        g = TBLallocGrid(7, cols, 4);
        params(1, {7, 0, 0, 3, 2, 0, 0});
    }
    void node(int col, int row, int16_t x, int16_t y) {
        g[1 + row * cols + col] = (uint32_t)(uint16_t)x | (uint32_t)(uint16_t)y << 16;
    }
};

TEST(MeshStep, TruncatesTowardZero) {
    const int64_t minus5[17] = {0, 0, 0, 0, -1, -1, -1, -2, -2, -2, -3, -3, -3, -4, -4, -4, -5};
    for (int k = 0; k <= 16; k++) {
        EXPECT_EQ(BLTmeshStep(-5, k), minus5[k]) << k;
        EXPECT_EQ(BLTmeshStep(5, k), -minus5[k]) << k;
        EXPECT_EQ(BLTmeshStep(24, k), 24 * k / 16) << k;
    }
}

TEST_F(MeshWarp, TableSlotAndTheZeroGridIsTheOrdinaryDraw) {
    EXPECT_EQ(BLTkernelAt(kKernelExtBase + kExtDrawMeshWarp), &BLTmeshWarp);
    const Rectangle clip{12, 9, 50, 30};
    // A grid wider than the source rectangle leaves the destination past it unchanged.
    for (int32_t nx : {3, 4}) {
        params(4, {nx});
        for (uint32_t flags : {0x10003u, 0x10001u})
            for (int32_t blend : {0, 1, 3}) {
                c->drawFlags = flags;
                c->blendMode = blend;
                c->opacity = 120;
                c->tone = blend == 1 ? 70 : 255;
                c->colourKey = kcSrc(9, 9);
                for (const Rectangle* cl : {(const Rectangle*)nullptr, &clip}) {
                    EXPECT_EQ(drawnLikePeer(cl), "") << nx << " " << flags << " " << blend;
                }
            }
    }
}

TEST_F(MeshWarp, DisplacedNodesMoveAndStretchTheSamples) {
    // Every node (3, 2) further on: the picture moves by (-3, -2).
    for (int r = 0; r < 4; r++)
        for (int col = 0; col < cols; col++) node(col, r, 3, 2);
    draw();
    EXPECT_EQ(px(2, 8, 4), kcSrc(3, 2));
    EXPECT_EQ(px(2, 8 + 44, 4 + 29), kcSrc(47, 31));
    EXPECT_EQ(px(2, 8 + 45, 4), kKcBack);  // samples past the source rectangle: unchanged
    EXPECT_EQ(px(2, 8, 4 + 30), kKcBack);
    // Node row 1 eight pixels further down: cell row 0 samples rows floor(24 v / 16).
    for (int r = 0; r < 4; r++)
        for (int col = 0; col < cols; col++) node(col, r, 0, r == 1 ? 8 : 0);
    refill();
    draw();
    for (int v = 0; v < 16; v++) EXPECT_EQ(px(2, 8 + 5, 4 + v), kcSrc(5, 24 * v / 16)) << v;
    // A column edge moving -5 over a cell row, the source origin 8 pixels in (offX).
    for (int r = 0; r < 4; r++)
        for (int col = 0; col < cols; col++) node(col, r, 0, 0);
    node(0, 1, -5, 0);
    params(6, {8, 0});
    refill();
    draw();
    const int minus5[16] = {0, 0, 0, 0, -1, -1, -1, -2, -2, -2, -3, -3, -3, -4, -4, -4};
    for (int v = 0; v < 16; v++) EXPECT_EQ(px(2, 8, 4 + v), kcSrc(8 + minus5[v], v)) << v;
    // offX and offY move the source origin; the window stays the cell's source rectangle.
    params(6, {-8, 1});
    refill();
    draw();
    EXPECT_EQ(px(2, 8, 5), kKcBack);  // samples column 0, left of the window
    EXPECT_EQ(px(2, 8 + 16, 5), kcSrc(8, 2));
}

TEST_F(MeshWarp, ClippedRowsAreTheUnclippedRows) {
    for (int r = 0; r < 4; r++)
        for (int col = 0; col < cols; col++) node(col, r, (int16_t)(col * 3 - r), (int16_t)(r * 2 - col));
    draw();
    const Rectangle clip{20, 10, 37, 40};  // top below the grid's, right inside cell 1
    draw(4, &clip);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 96; x++) {
            const bool inside = x >= 20 && x < 37 && y >= 10 && y < 40;
            ASSERT_EQ(px(4, x, y), inside ? px(2, x, y) : kKcBack) << x << " " << y;
        }
    // A grid origin left of and above the destination: only what lies inside is written.
    c->posX = -20;
    c->posY = -10;
    refill();
    draw();
    // (0, 0) is u = 4, v = 10 of cell (1, 0): its edges at v = 10 are (19, -1) stepped to
    // (19, 10) and (38, -2) stepped to (38, 9); four steps from the first give (23, 10).
    EXPECT_EQ(px(2, 0, 0), kcSrc(23, 10));
}

TEST_F(MeshWarp, ASurfaceWarpedOntoItselfIsWalkedPixelByPixel) {
    // Every node one pixel back: pixel x samples x - 1, which the walk has just written,
    // so the first column smears along each row; rows are walked top to bottom.
    for (int r = 0; r < 4; r++)
        for (int col = 0; col < cols; col++) node(col, r, -1, 0);
    c->posX = 0;
    c->posY = 0;
    draw(1);
    for (int x = 1; x < 48; x += 5) EXPECT_EQ(px(1, x, 3), kcSrc(0, 3)) << x;
    EXPECT_EQ(px(1, 0, 3), kcSrc(0, 3));  // its sample lies left of the window
}

// The vector form of the walk against the stepper, at every SIMD level: random nodes up
// to 20 pixels each way (steps of both signs, samples leaving the window), with and
// without a clip that cuts cells, keyed, in each alpha source.
TEST_F(MeshWarp, EverySimdLevelWarpsAsTheStepper) {
    std::mt19937 rng(21);
    for (int r = 0; r < 4; r++)
        for (int col = 0; col < cols; col++) node(col, r, (int16_t)(rng() % 41 - 20), (int16_t)(rng() % 41 - 20));
    params(4, {4, 3});
    const Rectangle clip{13, 7, 57, 45};
    c->colourKey = kcSrc(20, 10);
    for (uint32_t flags : {0x10003u, 0x10001u})
        for (const Rectangle* cl : {(const Rectangle*)nullptr, &clip}) {
            c->drawFlags = flags;
            BLTsetSimdLevel(kSimdScalar);
            refill();
            draw(4, cl);
            for (int32_t level = kSimdSSE2; level <= BLTcpuLevel(); level++) {
                BLTsetSimdLevel(level);
                DXGLfillRect(2, nullptr, kKcBack);
                draw(2, cl);
                EXPECT_EQ(same(), "") << "level " << level << " flags " << flags << " clip " << (cl != nullptr);
            }
        }
    BLTselectKernels();
}

TEST_F(MeshWarp, DrawsThatDoNotFitTheGridAreRefused) {
    const int32_t bad[][5] = {
        {7, 0, 0, 0, 2},    {7, 0, 0, 3, 0},  {7, 0, 0, -1, 2}, {7, 2, 0, 3, 2},  // c0 + nx = cols
        {7, -1, 0, 3, 2},   {7, 0, 2, 3, 2},  {7, 0, -1, 3, 2}, {8, 0, 0, 3, 2},  // empty slot
        {32, 0, 0, 3, 2},   {-1, 0, 0, 3, 2}, {7, 0, 0, 256, 2},
    };
    for (const auto& p : bad) {
        params(1, {p[0], p[1], p[2], p[3], p[4]});
        refill();
        draw();
        EXPECT_EQ(px(2, 8, 4), kKcBack) << p[0] << " " << p[1] << " " << p[2] << " " << p[3] << " " << p[4];
    }
    // A block smaller than its header says, and a wide grid of any column count.
    uint8_t* b = TBLalloc(8, 4 + 4 * 5 * 4 - 1);
    b[0] = 5;
    b[2] = 4;
    params(1, {8, 0, 0, 3, 2});
    draw();
    EXPECT_EQ(px(2, 8, 4), kKcBack);
    TBLallocGrid(8, 300, 3);
    TBLalloc(8, 4 + 4 * 300 * 3 + 40);  // larger than its grid: still read
    b = TBLat(8, 0, 4);
    b[0] = 300 & 0xFF;
    b[1] = 300 >> 8;
    b[2] = 3;
    draw();
    EXPECT_EQ(px(2, 8, 4), kcSrc(0, 0));
    const int32_t prm[7] = {7, 0, 0, 255, 2, 0, 0};
    const Rectangle d{8, 4, 0, 0}, s{0, 0, 48, 32};
    EXPECT_EQ(BLTmeshWarp(9, &d, nullptr, nullptr, 1, &s, nullptr, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF), 0);
    EXPECT_EQ(BLTmeshWarp(2, &d, nullptr, nullptr, 9, &s, nullptr, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF), 0);
    // The widest grid, 255 cells across, on a grid of 256 columns.
    TBLallocGrid(7, 256, 3);
    EXPECT_EQ(BLTmeshWarp(2, &d, nullptr, nullptr, 1, &s, nullptr, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF), 1);
    EXPECT_EQ(px(2, 8 + 47, 4 + 31), kcSrc(47, 31));
}

}  // namespace
