/*
 * Checks how view settings turn into the numbers kept in ViewState: viewport, offset, scale,
 * projection and camera. DXGLsetView works from fractions of an 800x600 screen and also blackens
 * the page, while DXGLsetFov and DXGLsetCamera change only their own part. ViewState is shared, so
 * VIEWreset comes before each group of checks.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "graphics/matrix.h"
#include "graphics/surface.h"
#include "graphics/view.h"

namespace {

TEST(View, SetViewGivesViewportOffsetAndScale) {
    // Viewport edges are the fractions times 800 and 600, and the scale is the share of the screen
    // covered: 0.25 to 0.75 gives 200 to 600 across and a scale of 0.5.
    struct Case {
        float fx, fy, fr, fb;
        Rectangle viewport;
        float sx, sy;
    } cases[] = {
        {0, 0, 1, 1, {0, 0, 800, 600}, 1.0f, 1.0f},
        {0.25f, 0.25f, 0.75f, 0.75f, {200, 150, 600, 450}, 0.5f, 0.5f},
        {0.1f, 0.1f, 0.3f, 0.2f, {80, 60, 240, 120}, 0.2f, 0.1f},
    };
    ASSERT_TRUE(DXGLcreateSurf(1001, 8, 8, kSurfHeap));
    for (const Case& c : cases) {
        VIEWreset();
        // The page is made white first, so that the black pixel expected below must come from
        // DXGLsetView.
        DXGLfillRect(1001, nullptr, 0xFFFFFFFF);
        EXPECT_EQ(DXGLsetView(c.fx, c.fy, c.fr, c.fb, 3000.0f), 1);
        const Rectangle& v = ViewState.viewport;
        EXPECT_EQ(std::vector<int32_t>({v.left, v.top, v.right, v.bottom}),
                  std::vector<int32_t>({c.viewport.left, c.viewport.top, c.viewport.right, c.viewport.bottom}));
        EXPECT_EQ(ViewState.offsetX, c.viewport.left);
        EXPECT_EQ(ViewState.offsetY, c.viewport.top);
        EXPECT_FLOAT_EQ(ViewState.scaleX, c.sx);
        EXPECT_FLOAT_EQ(ViewState.scaleY, c.sy);
        EXPECT_EQ(ViewState.farZ, 3000.0f);
        EXPECT_EQ(*DXGLpixel(SurfaceTable[1001], 7, 7), 0u);  // the page starts black
    }
}

TEST(View, FovRebuildsOnlyTheProjection) {
    VIEWreset();
    DXGLsetView(0, 0, 1, 1, 5000.0f);
    // The argument is the tangent of half the angle, so 1 means 90 degrees and m[0] = 1 / 1. m[5]
    // is larger by 800 / 600, which keeps pixels square. The depth terms have the near plane at 1:
    // 5000 / (5000 - 1).
    DXGLsetFov(1.0f);  // 90 degrees
    const float* m = ViewState.projection;
    EXPECT_NEAR(m[0], 1.0f, 1e-6);
    EXPECT_NEAR(m[5], 800.0f / 600.0f, 1e-6);
    EXPECT_FLOAT_EQ(m[10], 5000.0f / 4999.0f);
    EXPECT_EQ(m[11], 1.0f);
    EXPECT_FLOAT_EQ(m[14], -5000.0f / 4999.0f);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15}) EXPECT_EQ(m[i], 0.0f) << i;
    DXGLsetFov(0.25f);  // start-up: 2 atan(0.25), about 0.49 radians
    // This comes to 1 / 0.25 = 4.
    EXPECT_NEAR(m[0], 1.0f / std::tan(std::atan(0.25f)), 1e-5);
    // The viewport and scale set by DXGLsetView must survive both calls to DXGLsetFov.
    EXPECT_EQ(ViewState.viewport.right, 800);
    EXPECT_EQ(ViewState.scaleX, 1.0f);
    // The camera is only stored.
    const float eye[3] = {1, 2, 3}, angles[3] = {0.5f, 0.25f, 0};
    DXGLsetCamera(eye, 20.0f, angles);
    EXPECT_EQ(ViewState.cameraEye[2], 3.0f);
    EXPECT_EQ(ViewState.cameraAngles[1], 0.25f);
    EXPECT_EQ(ViewState.cameraDistance, 20.0f);
}

}  // namespace
