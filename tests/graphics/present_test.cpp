/*
 * Sends the page to the headless display through DXGLpresent and checks the rectangles logged and
 * the screen that results. The fixture opens the display and paints surface 1001 with a pattern
 * that tells every pixel apart. Each check sets the global shake or drawing state, presents, then
 * reads the log or the screen. The log keeps growing, so its length is taken before presenting and
 * only the records after it are compared.
 */
#include <gtest/gtest.h>
#include <vector>
#include "base/appstate.h"
#include "app/entry.h"
#include "app/window.h"
#include "frame/compose.h"
#include "graphics/device.h"
#include "graphics/present.h"
#include "graphics/surface.h"
#include "harness.h"
#include "platform/headless/headless.h"

namespace {

class Present : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(HARNopenDisplay());
        DXGLSurface* p = SurfaceTable[1001];
        // x stays below 1024, so the row shifted by 10 bits never overlaps it and every pixel has
        // its own value; a page shown one pixel off cannot pass by chance.
        for (int y = 0; y < 600; y++)
            for (int x = 0; x < 800; x++) *DXGLpixel(p, x, y) = 0xFF000000u | (uint32_t)(y << 10) | (uint32_t)x;
    }
};

// One expected log record. For the page, r is where pixels are taken from and dx, dy how far they
// move; for a black band, r is its place on the screen and the shift is 0.
struct Shown {
    Rectangle r;
    int dx, dy;
};

TEST_F(Present, LogShowsTheExactRectangles) {
    const Rectangle two[2] = {{10, 10, 20, 20}, {100, 50, 120, 60}};
    const Rectangle corner[1] = {{0, 0, 10, 10}};
    const Rectangle outside[1] = {{900, 900, 950, 950}};
    // With a shake of 5, -3 the page part {0, 3, 795, 600} lands on {5, 0, 800, 597}, and three
    // bands that do not overlap fill the left, the bottom and the corner. A dirty rectangle limits
    // the screen area: of {0, 0, 10, 10} shaken right by 5, only five columns of page remain
    // beside the band.
    struct Case {
        const char* what;
        int32_t dx, dy;
        const Rectangle* rects;
        int32_t count;
        std::vector<Shown> expect;  // the main area first, then the black bands
    } cases[] = {
        {"whole page", 0, 0, nullptr, 1, {{{0, 0, 800, 600}, 0, 0}}},
        {"dirty rectangles: their union", 0, 0, two, 2, {{{10, 10, 120, 60}, 0, 0}}},
        {"shake right", 5, 0, nullptr, 1, {{{0, 0, 795, 600}, 5, 0}, {{0, 0, 5, 600}, 0, 0}}},
        {"shake up", 0, -3, nullptr, 1, {{{0, 3, 800, 600}, 0, -3}, {{0, 597, 800, 600}, 0, 0}}},
        {"shake right and up", 5, -3, nullptr, 1,
         {{{0, 3, 795, 600}, 5, -3}, {{0, 0, 5, 597}, 0, 0}, {{5, 597, 800, 600}, 0, 0}, {{0, 597, 5, 600}, 0, 0}}},
        {"shake cut to a dirty rectangle", 5, 0, corner, 1, {{{0, 0, 5, 10}, 5, 0}, {{0, 0, 5, 10}, 0, 0}}},
        {"dirty rectangle off the page: nothing shown", 0, 0, outside, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenShakeX = c.dx;
        ScreenShakeY = c.dy;
        const size_t before = HLpresents().size();
        EXPECT_EQ(DXGLpresent(0, c.rects, c.count), 1);
        // This has to stop the test on a mismatch, as the loop below indexes the log by the
        // expected count.
        ASSERT_EQ(HLpresents().size() - before, c.expect.size());
        for (size_t i = 0; i < c.expect.size(); i++) {
            const HLpresentRecord& p = HLpresents()[before + i];
            ASSERT_EQ(p.rects.size(), 1u);
            const Rectangle& r = p.rects[0];
            const Shown& e = c.expect[i];
            EXPECT_EQ(std::vector<int32_t>({r.left, r.top, r.right, r.bottom, p.dx, p.dy}),
                      std::vector<int32_t>({e.r.left, e.r.top, e.r.right, e.r.bottom, e.dx, e.dy}))
                << i;
        }
    }
}

TEST_F(Present, ShakenScreenHasTheShiftedPageAndBlackBands) {
    ScreenShakeX = 5;
    ScreenShakeY = -3;
    ASSERT_EQ(DXGLpresent(0, nullptr, 1), 1);
    const std::vector<uint32_t>& screen = HLscreen();
    ASSERT_EQ(screen.size(), 800u * 600u);
    for (int y = 0; y < 600; y += 7)
        for (int x = 0; x < 800; x += 3) {
            // The page moves right by 5 and up by 3, so screen (6, 0) shows page (1, 3). Columns 0
            // to 4 have no page pixel to show and must be black.
            const uint32_t want = (x < 5 || y >= 597) ? 0u : *DXGLpixel(SurfaceTable[1001], x - 5, y + 3);
            ASSERT_EQ(screen[(size_t)y * 800 + x], want) << x << "," << y;
        }
}

TEST_F(Present, RefusedWhileDrawingIsOffOrSurfacesAreMissing) {
    const size_t before = HLpresents().size();
    NoDraw = 1;
    EXPECT_EQ(DXGLpresent(0, nullptr, 1), 0);
    // Drawing is switched on again so that the next refusal can only come from the page number 2.
    NoDraw = 0;
    EXPECT_EQ(DXGLpresent(2, nullptr, 1), 0);
    // Surface 1001 still exists at this point, so losing 1003 alone is enough for a refusal.
    DXGLfreeSurf(1003);
    EXPECT_EQ(DXGLpresent(0, nullptr, 1), 0);
    DXGLfreeSurf(1001);
    EXPECT_EQ(FRMpresentRect(nullptr), 0);
    EXPECT_EQ(HLpresents().size(), before);
}

}  // namespace
