/*
 * Shrinks 800x600 surfaces to thumbnails of three bytes a pixel and draws such thumbnails back
 * onto surfaces. SNAPdownscale drops the fourth byte and stores blue, green, red; SNAPblit takes
 * the same layout and keeps the fourth byte of the surface. Buffers and surfaces are filled with
 * known values first, so that both a missing and an unwanted write show.
 */
#include <gtest/gtest.h>
#include <vector>
#include "graphics/snapshot.h"
#include "graphics/surface.h"

namespace {

TEST(Snapshot, UniformSurfaceGivesItsColourExactly) {
    ASSERT_TRUE(DXGLcreateSurf(5, 800, 600, kSurfHeap));
    DXGLfillRect(5, nullptr, 0x7F123456);
    std::vector<uint8_t> t(kThumbBytes, 0xEE);
    // Averaging equal samples must give back the exact value, with no rounding loss; the 0xEE
    // filling exposes any byte left unwritten.
    ASSERT_EQ(SNAPdownscale(t.data(), 5, kThumbW, kThumbH, 2, 2), 1);
    for (size_t i = 0; i < t.size(); i += 3) {
        ASSERT_EQ(t[i], 0x56);
        ASSERT_EQ(t[i + 1], 0x34);
        ASSERT_EQ(t[i + 2], 0x12);
    }
}

TEST(Snapshot, SamplesAreAveragedOverTheSteps) {
    // Columns alternate 0 and 200 in blue: each 2x2 group of samples, 3 or 4 pixels
    // apart, takes both kinds or one.
    ASSERT_TRUE(DXGLcreateSurf(5, 800, 600, kSurfHeap));
    // The left half has blue 0 and the right half blue 200, so in a 2x2 thumbnail each column
    // draws on one half only.
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++) *DXGLpixel(SurfaceTable[5], x, y) = x < 400 ? 0 : 200;
    std::vector<uint8_t> t(4 * 3);
    ASSERT_EQ(SNAPdownscale(t.data(), 5, 2, 2, 1, 1), 1);
    // Indexes 0, 3, 6 and 9 are the blue bytes of the four pixels, row by row.
    EXPECT_EQ(std::vector<uint8_t>({t[0], t[3], t[6], t[9]}), std::vector<uint8_t>({0, 200, 0, 200}));
}

TEST(Snapshot, BadArgumentsAndSmallSourcesWriteNothing) {
    ASSERT_TRUE(DXGLcreateSurf(5, 800, 600, kSurfHeap));
    // Surface 6 exists and is as large as the thumbnail asked for, so its refusal below is due to
    // the source size alone.
    ASSERT_TRUE(DXGLcreateSurf(6, 112, 84, kSurfHeap));
    std::vector<uint8_t> t(kThumbBytes, 0xEE);
    // Each row spoils one argument of a call that otherwise works: no buffer, a width of 0 or 800,
    // a height or step of 0, or an unusable surface.
    struct Case {
        uint8_t* dst;
        int32_t surface, w, h, sx, sy;
    } cases[] = {
        {nullptr, 5, 112, 84, 2, 2}, {t.data(), 5, 0, 84, 2, 2}, {t.data(), 5, 800, 84, 2, 2},
        {t.data(), 5, 112, 0, 2, 2}, {t.data(), 5, 112, 84, 0, 2}, {t.data(), 5, 112, 84, 2, 0},
        {t.data(), 7, 112, 84, 2, 2}, {t.data(), 6, 112, 84, 2, 2}, {t.data(), -1, 112, 84, 2, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(SNAPdownscale(c.dst, c.surface, c.w, c.h, c.sx, c.sy), 0);
    EXPECT_EQ(t, std::vector<uint8_t>(kThumbBytes, 0xEE));
    EXPECT_EQ(SNAPblit(5, 0, 0, nullptr, 112, 84), 0);
    EXPECT_EQ(SNAPblit(7, 0, 0, t.data(), 112, 84), 0);
}

TEST(Snapshot, BlitKeepsAlphaAndStaysInside) {
    ASSERT_TRUE(DXGLcreateSurf(5, 800, 100, kSurfHeap));
    DXGLfillRect(5, nullptr, 0x80000000);
    std::vector<uint8_t> t(kThumbBytes);
    for (int y = 0; y < kThumbH; y++)
        for (int x = 0; x < kThumbW; x++) {
            // Every thumbnail pixel carries its own column in blue and row in green, so the
            // results below tell which pixel landed where.
            uint8_t* p = &t[((size_t)y * kThumbW + x) * 3];
            p[0] = (uint8_t)x;
            p[1] = (uint8_t)y;
            p[2] = 9;
        }
    // Only 100 columns and 50 rows fit from (700, 50); the cut blit still counts as done.
    ASSERT_EQ(SNAPblit(5, 700, 50, t.data(), kThumbW, kThumbH), 1);
    const DXGLSurface* s = SurfaceTable[5];
    EXPECT_EQ(*DXGLpixel(s, 700, 50), 0x80090000u);
    EXPECT_EQ(*DXGLpixel(s, 799, 99), 0x80093163u);  // column 99, row 49
    EXPECT_EQ(*DXGLpixel(s, 699, 50), 0x80000000u);
    // A negative position skips the thumbnail's first 100 columns and 80 rows, so its pixel (100,
    // 80), or 0x64 and 0x50, lands at (0, 0). What remains ends before (12, 4).
    ASSERT_EQ(SNAPblit(5, -100, -80, t.data(), kThumbW, kThumbH), 1);
    EXPECT_EQ(*DXGLpixel(s, 0, 0), 0x80095064u);  // column 100, row 80
    EXPECT_EQ(*DXGLpixel(s, 12, 4), 0x80000000u);
}

}  // namespace
