// The fill and halving kernels, called as the compositor calls them.
#include "graphics/fill.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/blt.h"
#include "graphics/surface.h"
#include "text/msgwin.h"

namespace {

constexpr uint32_t kKey = 0xFF00FF00u;

class Kernels17 : public ::testing::Test {
protected:
    void SetUp() override {
        DXGLfreeAll();
        BLTresetDefaultDraw();
        BLTcurDraw = nullptr;
        SmoothOff = 0;
    }
    void TearDown() override { DXGLfreeAll(); }
    static void make(int32_t n, int w, int h, uint32_t c) {
        ASSERT_EQ(DXGLcreateSurf((uint32_t)n, w, h, 0), 1);
        DXGLfillRect(n, nullptr, c);
    }
    static uint32_t& px(int32_t n, int x, int y) { return *DXGLpixel(DXGLsurf(n), x, y); }
    static int32_t halve(const Rectangle& src, const Rectangle& dst, uint32_t key, const Rectangle* clip = nullptr) {
        return BLThalve(2, &dst, clip, nullptr, 1, &src, nullptr, nullptr, 0, 0, 0, nullptr, nullptr, 0, key);
    }
};

TEST_F(Kernels17, TableSlots) {
    EXPECT_EQ(BLTkernelAt(kKernelExtBase + kExtDrawFill), &BLTfill);
    EXPECT_EQ(BLTkernelAt(kKernelExtBase + kExtDrawHalve), &BLThalve);
    EXPECT_EQ(kExtModeHalve, 18);
}

TEST_F(Kernels17, HalvingAveragesBlocksAndLeavesKeyedPixelsOut) {
    make(1, 5, 3, kKey);  // odd sizes: the last column and row are dropped
    make(2, 4, 4, 0x10203040u);
    // Block (0,0): four pixels, alpha forced to 255.
    px(1, 0, 0) = 0x00000004;
    px(1, 1, 0) = 0x00000008;
    px(1, 0, 1) = 0x0000000C;
    px(1, 1, 1) = 0x00000010;
    // Block (1,0): one pixel, the destination counted three times.
    px(1, 2, 0) = 0x00FF0000;
    // Column 4 and row 2 are never read.
    px(1, 4, 0) = px(1, 4, 1) = px(1, 0, 2) = 0xFFFFFFFF;
    EXPECT_EQ(halve({0, 0, 5, 3}, {1, 1, 0, 0}, kKey), 1);
    EXPECT_EQ(px(2, 1, 1), 0xFF00000Au);
    EXPECT_EQ(px(2, 2, 1), (uint32_t)(((0xFF + 3 * 0x10) / 4) << 24 | ((0xFF + 3 * 0x20) / 4) << 16 |
                                      (3 * 0x30 / 4) << 8 | (3 * 0x40 / 4)));
    EXPECT_EQ(px(2, 3, 1), 0x10203040u);  // an all-key block leaves the pixel
    EXPECT_EQ(px(2, 1, 2), 0x10203040u);  // the half row past the last whole block
    // No key (0xFFFFFF) leaves no pixel out.
    make(1, 2, 2, 0x00FFFFFFu);
    EXPECT_EQ(halve({0, 0, 2, 2}, {0, 0, 0, 0}, 0xFFFFFFu), 1);
    EXPECT_EQ(px(2, 0, 0), 0xFFFFFFFFu);
}

TEST_F(Kernels17, HalvingNeverReadsOutsideTheSource) {
    make(1, 4, 4, 0xFF808080u);
    make(2, 8, 8, 0x11111111u);
    // The source rectangle hangs over every edge: only the block wholly inside draws.
    EXPECT_EQ(halve({-2, -2, 6, 6}, {0, 0, 0, 0}, kKey), 1);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(px(2, x, y), (x == 1 || x == 2) && (y == 1 || y == 2) ? 0xFF808080u : 0x11111111u) << x << y;
    // A rectangle far outside draws nothing; a missing surface fails.
    EXPECT_EQ(halve({INT32_MIN, INT32_MIN, INT32_MIN + 40, INT32_MIN + 40}, {0, 0, 0, 0}, kKey), 1);
    const Rectangle d{0, 0, 0, 0}, s{0, 0, 4, 4};
    EXPECT_EQ(BLThalve(2, &d, nullptr, nullptr, 9, &s, nullptr, nullptr, 0, 0, 0, nullptr, nullptr, 0, kKey), 0);
}

// The vector form against the model of the halving: random blocks with about a quarter
// of their pixels the key (some with only the alpha byte differing, which still counts
// as the key once alpha is forced), source rectangles hanging over both sides, widths
// that leave a tail, at every SIMD level.
TEST_F(Kernels17, HalvingAtEverySimdLevelIsTheBlockAverage) {
    std::mt19937 rng(40);
    constexpr int sw = 75, sh = 9;
    make(1, sw, sh, 0);
    for (int y = 0; y < sh; y++)
        for (int x = 0; x < sw; x++) {
            const uint32_t r = (uint32_t)rng();
            px(1, x, y) = r % 4 == 0 ? (kKey & 0xFFFFFFu) | (r & 0x3000000u) : r;
        }
    std::vector<uint32_t> back(40 * 6);
    for (uint32_t& b : back) b = (uint32_t)rng();
    const Rectangle sources[] = {{0, 0, sw, sh}, {-5, -1, sw + 3, sh}, {3, 0, 54, 8}, {1, 1, 18, 5}};
    for (int32_t level = kSimdScalar; level <= BLTcpuLevel(); level++) {
        BLTsetSimdLevel(level);
        for (const Rectangle& src : sources) {
            make(2, 40, 6, 0);
            for (int y = 0; y < 6; y++)
                for (int x = 0; x < 40; x++) px(2, x, y) = back[(size_t)y * 40 + x];
            EXPECT_EQ(halve(src, {1, 1, 0, 0}, kKey), 1);
            for (int j = 0; j < (src.bottom - src.top) / 2 && 1 + j < 6; j++)
                for (int i = 0; i < (src.right - src.left) / 2 && 1 + i < 40; i++) {
                    const int sx = src.left + 2 * i, sy = src.top + 2 * j;
                    const uint32_t d = back[(size_t)(1 + j) * 40 + 1 + i];
                    if (sx < 0 || sy < 0 || sx + 1 >= sw || sy + 1 >= sh) {
                        EXPECT_EQ(px(2, 1 + i, 1 + j), d);
                        continue;
                    }
                    // Each channel: the sum of the pixels that are not the key, alpha
                    // forced to 255, and the destination once for each that is, over 4.
                    uint32_t want = 0;
                    for (int c = 0; c < 32; c += 8) {
                        uint32_t sum = 0;
                        for (int k = 0; k < 4; k++) {
                            const uint32_t q = px(1, sx + k % 2, sy + k / 2) | 0xFF000000u;
                            sum += ((q == kKey ? d : q) >> c) & 0xFF;
                        }
                        want |= (sum / 4) << c;
                    }
                    EXPECT_EQ(px(2, 1 + i, 1 + j), want) << "level " << level << " at " << i << "," << j;
                }
        }
    }
    BLTselectKernels();
}

// Halving a surface onto its own rows: each output pixel reads its block as the pixels
// before it left it. The output runs a few columns right of the blocks, so every
// output pixel but the first few reads pixels that earlier outputs wrote.
TEST_F(Kernels17, HalvingOntoItsOwnRowsReadsWhatEarlierPixelsWrote) {
    constexpr int w = 53, h = 4;
    std::mt19937 rng(7);
    for (int32_t level = kSimdScalar; level <= BLTcpuLevel(); level++)
        for (int32_t ahead : {1, 2, 3}) {
            BLTsetSimdLevel(level);
            make(1, w, h, 0);
            std::vector<uint32_t> model((size_t)w * h);
            for (int i = 0; i < w * h; i++) model[(size_t)i] = px(1, i % w, i / w) = (uint32_t)rng() | 0xFF000000u;
            const Rectangle src{0, 0, 2 * (w - ahead) / 2, 2}, dst{ahead, 0, 0, 0};
            EXPECT_EQ(BLThalve(1, &dst, nullptr, nullptr, 1, &src, nullptr, nullptr, 0, 0, 0, nullptr, nullptr, 0,
                               kKey),
                      1);
            // The model: one output pixel after another, in place.
            for (int i = 0; i < (src.right - src.left) / 2 && ahead + i < w; i++) {
                uint32_t want = 0;
                for (int c = 0; c < 32; c += 8) {
                    uint32_t sum = 0;
                    for (int k = 0; k < 4; k++) sum += (model[(size_t)(k / 2) * w + 2 * i + k % 2] >> c) & 0xFF;
                    want |= (sum / 4) << c;
                }
                model[(size_t)ahead + i] = want;
            }
            for (int x = 0; x < w; x++)
                ASSERT_EQ(px(1, x, 0), model[(size_t)x]) << "level " << level << " ahead " << ahead << " at " << x;
        }
    BLTselectKernels();
}

TEST_F(Kernels17, HalvingClipsInHalfUnits) {
    make(1, 8, 8, 0xFF000000u);
    px(1, 6, 6) = 0xFFFFFFFFu;
    px(1, 7, 6) = 0xFFFFFFFFu;
    px(1, 6, 7) = 0xFFFFFFFFu;
    px(1, 7, 7) = 0xFFFFFFFFu;
    make(2, 8, 8, 0);
    const Rectangle clip{3, 3, 4, 4};
    EXPECT_EQ(halve({0, 0, 8, 8}, {0, 0, 0, 0}, kKey, &clip), 1);
    EXPECT_EQ(px(2, 3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(px(2, 2, 2), 0u);
}

TEST_F(Kernels17, SmoothingOffDrawsTheTopLeftQuarterUnscaled) {
    make(1, 8, 8, kKey);
    px(1, 3, 3) = 0xFF123456u;
    px(1, 4, 4) = 0xFF654321u;  // outside the quarter
    make(2, 8, 8, 0);
    SmoothOff = 1;
    EXPECT_EQ(halve({0, 0, 8, 8}, {1, 1, 0, 0}, kKey), 1);
    EXPECT_EQ(px(2, 4, 4), 0xFF123456u);
    EXPECT_EQ(px(2, 5, 5), 0u);
    EXPECT_EQ(px(2, 1, 1), 0u);  // keyed
}

TEST_F(Kernels17, FillBlendsThroughTheColoursAlpha) {
    struct Case {
        uint32_t colour;
        int32_t blend, opacity;
        uint32_t want;
    } cases[] = {
        {0x00FFFFFFu, 0, 255, 0x40404040u},  // alpha 0: unchanged
        {0xFF102030u, 0, 255, 0xFF102030u},  // alpha 255, blend 0: the colour exactly
        {0xFF000000u, 1, 127, 0x9F202020u},  // blend 1: k = opacity, the alpha mixed too
        {0xFF101010u, 2, 255, 0xFF505050u},  // add
        {0xFF101010u, 3, 255, 0x00303030u},  // subtract
        // k = 200: each channel c * 100 / 128 + 0x40 * 28 / 128 (14).
        {0xC8406080u, 0, 255, 0xAA405972u},
    };
    for (const Case& c : cases) {
        make(2, 8, 4, 0x40404040u);
        CellRec draw = BLTdefaultDraw;
        draw.blendMode = c.blend;
        draw.opacity = c.opacity;
        BLTcurDraw = &draw;
        const int32_t slot1 = (int32_t)c.colour;
        // Six pixels a row: four at once and a tail of two.
        const Rectangle d{1, 1, 0, 0}, s{0, 0, 6, 2};
        EXPECT_EQ(BLTfill(2, &d, nullptr, nullptr, 77, &s, nullptr, nullptr, 0, 0, 0, &slot1, nullptr, 0, 0), 1);
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 8; x++)
                EXPECT_EQ(px(2, x, y), x >= 1 && x <= 6 && y >= 1 && y <= 2 ? c.want : 0x40404040u)
                    << std::hex << c.colour << " blend " << c.blend << " at " << x << "," << y;
    }
    // Mirrored: nothing; no destination: failure.
    const int32_t slot1 = (int32_t)0xFF000000u;
    const Rectangle d{0, 0, 0, 0}, mirrored{2, 0, 0, 2};
    EXPECT_EQ(BLTfill(2, &d, nullptr, nullptr, 0, &mirrored, nullptr, nullptr, 0, 0, 0, &slot1, nullptr, 0, 0), 1);
    EXPECT_EQ(px(2, 0, 0), 0x40404040u);
    const Rectangle s{0, 0, 2, 2};
    EXPECT_EQ(BLTfill(9, &d, nullptr, nullptr, 0, &s, nullptr, nullptr, 0, 0, 0, &slot1, nullptr, 0, 0), 0);
    BLTcurDraw = nullptr;
}

}  // namespace
