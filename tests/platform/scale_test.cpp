#include "platform/scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

std::vector<uint32_t> noisePage(int w, int h, uint32_t seed) {
    std::vector<uint32_t> p((size_t)w * h);
    for (uint32_t& v : p) {
        seed = seed * 1664525u + 1013904223u;
        v = seed >> 8;
    }
    return p;
}

int channel(uint32_t v, int c) { return (int)(v >> (8 * c)) & 0xFF; }

// The window with the whole page drawn into its place.
std::vector<uint32_t> drawWhole(const PLTscaler& s, const std::vector<uint32_t>& page, int winW, int winH) {
    std::vector<uint32_t> win((size_t)winW * winH, 0xDEADBEEF);
    PLTscaleDraw(s, page.data(), s.place, win.data(), winW * 4);
    return win;
}

}  // namespace

TEST(Scale, WholeFactorsRepeatEachPagePixel) {
    // (page, window, place): 1:1, twice and three times, letterboxed at an offset.
    const struct {
        int pw, ph, ww, wh;
    } cases[] = {{8, 6, 8, 6}, {8, 6, 16, 14}, {5, 4, 17, 12}, {800, 600, 1600, 1200}};
    for (const auto& c : cases) {
        const std::vector<uint32_t> page = noisePage(c.pw, c.ph, 7);
        PLTscaler s;
        PLTscalerSet(&s, c.pw, c.ph, PLTpageRect(c.ww, c.wh, c.pw, c.ph));
        const int k = (s.place.right - s.place.left) / c.pw;
        ASSERT_EQ(s.factor, k) << c.ww << "x" << c.wh;
        const std::vector<uint32_t> win = drawWhole(s, page, c.ww, c.wh);
        int wrong = 0;
        for (int y = 0; y < c.wh; y++)
            for (int x = 0; x < c.ww; x++) {
                const bool inside = x >= s.place.left && x < s.place.right && y >= s.place.top && y < s.place.bottom;
                const uint32_t want =
                    inside ? page[(size_t)((y - s.place.top) / k) * c.pw + (x - s.place.left) / k] : 0xDEADBEEF;
                wrong += win[(size_t)y * c.ww + x] != want;
            }
        EXPECT_EQ(wrong, 0) << c.pw << "x" << c.ph << " on " << c.ww << "x" << c.wh;
    }
}

TEST(Scale, OtherFactorsFilterLinearly) {
    // A model in floating point: window pixel i samples the page at (i + 0.5) * page /
    // place - 0.5, mixing the two pixels around it (clamped at the edges) in each
    // direction. The scaler keeps 8-bit weights: within 2 of the model.
    const struct {
        int pw, ph, ww, wh;
    } cases[] = {{20, 15, 32, 24}, {800, 600, 1280, 1024}, {13, 7, 20, 11}, {10, 10, 7, 7}};
    for (const auto& c : cases) {
        const std::vector<uint32_t> page = noisePage(c.pw, c.ph, 11);
        PLTscaler s;
        PLTscalerSet(&s, c.pw, c.ph, PLTpageRect(c.ww, c.wh, c.pw, c.ph));
        ASSERT_EQ(s.factor, 0);
        const std::vector<uint32_t> win = drawWhole(s, page, c.ww, c.wh);
        const int PW = s.place.right - s.place.left, PH = s.place.bottom - s.place.top;
        int worst = 0;
        for (int y = 0; y < PH; y++)
            for (int x = 0; x < PW; x++) {
                const double sx = std::clamp((x + 0.5) * c.pw / PW - 0.5, 0.0, c.pw - 1.0);
                const double sy = std::clamp((y + 0.5) * c.ph / PH - 0.5, 0.0, c.ph - 1.0);
                const int x0 = (int)sx, y0 = (int)sy, x1 = std::min(x0 + 1, c.pw - 1), y1 = std::min(y0 + 1, c.ph - 1);
                const double fx = sx - x0, fy = sy - y0;
                const uint32_t got = win[(size_t)(y + s.place.top) * c.ww + x + s.place.left];
                for (int ch = 0; ch < 4; ch++) {
                    auto at = [&](int px, int py) { return channel(page[(size_t)py * c.pw + px], ch); };
                    const double want = (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) +
                                        (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
                    worst = std::max(worst, (int)std::lround(std::fabs(channel(got, ch) - want)));
                }
            }
        EXPECT_LE(worst, 2) << c.pw << "x" << c.ph << " on " << c.ww << "x" << c.wh;
    }
}

TEST(Scale, AnEdgeBetweenTwoColoursIsMixedAtOnePointSix) {
    // Page columns 0-9 black, 10-19 white, drawn 1.6 times: window columns 14 to 17
    // sample page columns 8.5625, 9.1875, 9.8125 and 10.4375, so show 0, 0.1875 * 255,
    // 0.8125 * 255 and 255. Nearest sampling would show only black and white.
    std::vector<uint32_t> page(20 * 5);
    for (int y = 0; y < 5; y++)
        for (int x = 10; x < 20; x++) page[(size_t)y * 20 + x] = 0xFFFFFF;
    PLTscaler s;
    PLTscalerSet(&s, 20, 5, PLTrect{0, 0, 32, 8});
    const std::vector<uint32_t> win = drawWhole(s, page, 32, 8);
    EXPECT_EQ(win[3 * 32 + 14], 0u);
    EXPECT_NEAR(channel(win[3 * 32 + 15], 1), 48, 1);
    EXPECT_NEAR(channel(win[3 * 32 + 16], 1), 207, 1);
    EXPECT_EQ(win[3 * 32 + 17], 0xFFFFFFu);
}

TEST(Scale, RedrawingTheChangedRectanglesGivesTheWholeDrawing) {
    // Whatever changed on the page, drawing only the window rectangles the changes reach
    // leaves the window as drawing the whole page again would.
    const struct { int ww, wh; } windows[] = {{1280, 1024}, {800, 600}, {1600, 1200}, {1000, 700}};
    const PLTrect edits[] = {{0, 0, 1, 1},       {799, 599, 800, 600}, {100, 268, 164, 332},
                             {401, 37, 402, 38}, {0, 300, 800, 301},   {2, 0, 3, 600}};
    for (const auto& w : windows) {
        PLTscaler s;
        PLTscalerSet(&s, 800, 600, PLTpageRect(w.ww, w.wh, 800, 600));
        for (const PLTrect& e : edits) {
            std::vector<uint32_t> page = noisePage(800, 600, 3), shown = page;
            std::vector<uint32_t> win = drawWhole(s, page, w.ww, w.wh);
            for (int y = e.top; y < e.bottom; y++)
                for (int x = e.left; x < e.right; x++) page[(size_t)y * 800 + x] ^= 0x00A0B0C0;
            PLTrect changed[16];
            const int n = PLTcopyChanged(page.data(), 800 * 4, 800, 600, PLTrect{0, 0, 800, 600}, shown.data(), 800,
                                         600, 0, 0, changed, 16);
            ASSERT_GT(n, 0);
            for (int i = 0; i < n; i++)
                PLTscaleDraw(s, shown.data(), PLTscaledRect(s, changed[i]), win.data(), w.ww * 4);
            EXPECT_TRUE(win == drawWhole(s, page, w.ww, w.wh))
                << w.ww << "x" << w.wh << ", page pixels " << e.left << "," << e.top << " to " << e.right << ","
                << e.bottom << " changed";
        }
    }
}

TEST(Scale, CopyChangedFindsWhatDiffersAndCopiesIt) {
    // (changes on an 64x48 page, shake dx, dy): the screen ends equal to the page moved
    // by the shake, and the rectangles cover every changed pixel and nothing far off.
    const struct {
        std::vector<PLTrect> edits;
        int dx, dy;
    } cases[] = {
        {{}, 0, 0},
        {{{5, 5, 6, 6}}, 0, 0},
        {{{0, 0, 64, 48}}, 0, 0},
        {{{2, 3, 10, 4}, {40, 30, 50, 44}}, 0, 0},
        {{{8, 8, 16, 16}}, 5, -3},
    };
    for (const auto& c : cases) {
        const int W = 64, H = 48;
        std::vector<uint32_t> page = noisePage(W, H, 5), screen((size_t)W * H);
        // The screen as the page moved by the shake last showed it.
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                if (x - c.dx >= 0 && x - c.dx < W && y - c.dy >= 0 && y - c.dy < H)
                    screen[(size_t)y * W + x] = page[(size_t)(y - c.dy) * W + (x - c.dx)];
        std::vector<uint8_t> want((size_t)W * H, 0);
        for (const PLTrect& e : c.edits)
            for (int y = e.top; y < e.bottom; y++)
                for (int x = e.left; x < e.right; x++) {
                    page[(size_t)y * W + x] ^= 0x10101;
                    const int sx = x + c.dx, sy = y + c.dy;
                    if (sx >= 0 && sx < W && sy >= 0 && sy < H) want[(size_t)sy * W + sx] = 1;
                }
        PLTrect out[4];
        const int n =
            PLTcopyChanged(page.data(), W * 4, W, H, PLTrect{0, 0, W, H}, screen.data(), W, H, c.dx, c.dy, out, 4);
        int missed = 0, extra = 0, stale = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                bool covered = false;
                for (int i = 0; i < n; i++)
                    covered |= x >= out[i].left && x < out[i].right && y >= out[i].top && y < out[i].bottom;
                missed += want[(size_t)y * W + x] && !covered;
                extra += !want[(size_t)y * W + x] && covered;
                if (x - c.dx >= 0 && x - c.dx < W && y - c.dy >= 0 && y - c.dy < H)
                    stale += screen[(size_t)y * W + x] != page[(size_t)(y - c.dy) * W + (x - c.dx)];
            }
        EXPECT_EQ(missed, 0);
        EXPECT_EQ(stale, 0);
        // Two changes far apart stay two rectangles: only the changed pixels are covered.
        EXPECT_EQ(extra, 0) << c.edits.size() << " changes";
        EXPECT_EQ(n, (int)c.edits.size());
    }
}

TEST(Scale, CopyChangedWidensTheLastRectangleWhenOutOfRoom) {
    // Ten separate changes, room for three: everything is still covered.
    const int W = 32, H = 200;
    std::vector<uint32_t> page((size_t)W * H, 1), screen((size_t)W * H, 1);
    for (int k = 0; k < 10; k++) page[(size_t)(k * 20 + 1) * W + (k * 3)] = 2;
    PLTrect out[3];
    const int n = PLTcopyChanged(page.data(), W * 4, W, H, PLTrect{0, 0, W, H}, screen.data(), W, H, 0, 0, out, 3);
    ASSERT_EQ(n, 3);
    for (int k = 0; k < 10; k++) {
        const int x = k * 3, y = k * 20 + 1;
        bool covered = false;
        for (int i = 0; i < n; i++)
            covered |= x >= out[i].left && x < out[i].right && y >= out[i].top && y < out[i].bottom;
        EXPECT_TRUE(covered) << "change " << k;
    }
    EXPECT_TRUE(page == screen);
}
