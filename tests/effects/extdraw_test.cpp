// Cells with an extended draw mode that has no kernel of its own, drawn through the
// compositor, and the parameter record that stays with a cell across mode changes.
#include <gtest/gtest.h>
#include "cmdcall.h"
#include "graphics/extprm.h"
#include "graphics/cell.h"
#include "graphics/drawcell.h"
#include "graphics/surface.h"
#include "script/vars.h"

namespace {

uint32_t px(int32_t n, int x, int y) { return *DXGLpixel(SurfaceTable[n], x, y); }

TEST(ExtDraw, MirroredCellInAPlainModeDrawsNothing) {
    ASSERT_EQ(DXGLcreateSurf(1, 10, 2, kSurfHeap), 1);
    for (int i = 0; i < 20; i++) ((uint32_t*)SurfaceTable[1]->pixels)[i] = 0xFF000000u | (uint32_t)(i + 1);
    ASSERT_EQ(DXGLcreateSurf(2, 200, 10, kSurfHeap), 1);
    CellRec* c = CELLallocContext(4);
    c->shown = 1;
    c->srcSurface = 1;
    c->dstSurface = 2;
    c->srcW = 10;
    c->srcH = 2;
    c->posX = 100;
    CALLcmd("CExtDraw", {4, 4});
    ASSERT_EQ(c->extMode, 5);
    // The plain kernel sizes its output from the source rectangle, which a mirrored
    // axis reverses: nothing is drawn, whichever axis is mirrored.
    for (auto [sx, sy] : {std::pair{-1.0f, 1.0f}, {1.0f, -1.0f}, {-2.0f, -2.0f}}) {
        c->scaleX = sx;
        c->scaleY = sy;
        FRMdrawCell(2, 4, nullptr);
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 200; x++) ASSERT_EQ(px(2, x, y), 0u) << sx << " " << sy << " at " << x << "," << y;
    }
    // Unmirrored, the same cell draws.
    c->scaleX = c->scaleY = 1.0f;
    FRMdrawCell(2, 4, nullptr);
    EXPECT_EQ(px(2, 100, 0), 0xFF000001u);
}

TEST(ExtDraw, RecordStaysAcrossModeChanges) {
    CellRec* c = CELLallocContext(6);
    CALLcmd("CExtDraw", {6, 2});
    const uint32_t handle = c->extHandle;
    ASSERT_NE(handle, 0u);
    CALLcmd("CExtPrm", {6, 3, 42, 0});
    CALLcmd("CExtPrm", {6, 0, 900, 0});
    for (int32_t mode : {20, 0, 47}) {
        CALLcmd("CExtDraw", {6, mode});
        EXPECT_EQ(c->extMode, mode + 1);
        EXPECT_EQ(c->extHandle, handle) << mode;
        CALLcmd("CExtPrm", {6, 3, 100, 255});
        CALLcmd("CExtPrm", {6, 0, 101, 255});
        EXPECT_EQ(GlobalVars[100], 42) << mode;
        EXPECT_EQ(GlobalVars[101], 900) << mode;
    }
    // Modes below -1 change nothing.
    CALLcmd("CExtDraw", {6, -2});
    EXPECT_EQ(c->extMode, 48);
    EXPECT_EQ(c->extHandle, handle);
}

}  // namespace
