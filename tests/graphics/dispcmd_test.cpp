// Display commands: blanking, the pixel under the mouse, frames of parts, the frame
// switches and the wait for a drawn frame.
#include "save/stateimage.h"
#include "app/engine.h"
#include "input/buttons.h"
#include "input/ime.h"
#include "graphics/cell.h"
#include "frame/compose.h"
#include "graphics/dispcmd.h"
#include "graphics/present.h"
#include "graphics/surface.h"
#include "harness.h"
#include "script/modeflags.h"
#include "save/skip.h"
#include "script/vars.h"
#include "scripts.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

uint32_t px(int32_t n, int x, int y) { return *DXGLpixel(SurfaceTable[n], x, y); }

TEST(DisplayCommands, DispOffHidesEveryCellAndBlanksThePage) {
    ASSERT_TRUE(HARNopenDisplay());
    DXGLfillRect(1001, nullptr, 0xFFFFFFFF);
    for (int32_t i : {0, 7, 1499}) CELLallocContext(i)->shown = 1;
    runCommands("DispOff");
    for (int32_t i : {0, 7, 1499}) {
        EXPECT_EQ(CELLget(i)->shown, 0);
        EXPECT_EQ(CELLget(i)->dirty, 1);
    }
    EXPECT_EQ(px(1001, 0, 0), 0u);
    EXPECT_EQ(px(1001, 799, 599), 0u);
}

TEST(DisplayCommands, FrameSwitches) {
    FRMresetState();
    runCommands("OvlCtrl 0");
    EXPECT_EQ(OverlaysOff, 1);
    EXPECT_EQ(ForceRedraw, 1);
    ForceRedraw = 0;
    runCommands("OvlCtrl 1\nForceNoDraw 3");
    EXPECT_EQ(OverlaysOff, 0);
    EXPECT_EQ(NoDraw, 3);
    ForceRedraw = 0;
    runCommands("RedrawAll\nScreenPos 4, 0 - 6\nScreenClip 1, 2, 3, 4");
    EXPECT_EQ(ForceRedraw, 1);
    EXPECT_EQ(ScreenShakeX, 4);
    EXPECT_EQ(ScreenShakeY, -6);
    // During a page replay the guarded ones are skipped, the switches act.
    VmModeFlags = 0x800;
    ReplayContext = kMainContext;
    runCommands("ScreenPos 0, 0\nForceNoDraw 0");
    EXPECT_EQ(ScreenShakeX, 4);
    EXPECT_EQ(NoDraw, 0);
    SAVresetStateImage();
}

TEST(DisplayCommands, RedrawWaitHoldsUntilAFrameWasDrawn) {
    EngineState.frameDrawn = 1;
    EXPECT_EQ(runCommands("RedrawWait"), 0u);
    EngineState.frameDrawn = 0;
    EXPECT_EQ(runCommands("RedrawWait"), 0x201u);
}

class PixelAtMouse : public ::testing::Test {
protected:
    void SetUp() override {
        DXGLfreeAll();
        CELLfreeAll();
        ASSERT_EQ(DXGLcreateSurf(4, 4, 4, 0), 1);
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 4; x++) *DXGLpixel(SurfaceTable[4], x, y) = 0xFF000000u | (uint32_t)(y * 16 + x);
        *DXGLpixel(SurfaceTable[4], 1, 1) = 0x00123456;  // transparent
        *DXGLpixel(SurfaceTable[4], 2, 2) = 0xFF00FF00;  // key colour
        c = CELLallocContext(2);
        c->srcSurface = 4;
        c->srcW = 4;
        c->srcH = 4;
        c->posX = 100;
        c->posY = 50;
    }
    // The tick's pointer at (x, y); the system pointer one keyboard-pointer step (12)
    // behind it, as it is until the warp reaches it.
    uint32_t at(int x, int y) {
        InputState.cursorX = x;
        InputState.cursorY = y;
        MouseState.x = x - 12;
        MouseState.y = y;
        return DSPcellPixelAtMouse(2);
    }
    CellRec* c;
};

TEST_F(PixelAtMouse, OpaqueCellsAndTheirKey) {
    EXPECT_EQ(at(100, 50), 0xFF000000u);
    EXPECT_EQ(at(103, 53), 0xFF000033u);
    EXPECT_EQ(at(104, 53), 0u);
    EXPECT_EQ(at(99, 50), 0u);
    EXPECT_EQ(at(101, 51), 0x00123456u);  // constant opacity: the pixel whatever its alpha
    c->colourKey = 0xFF00FF00;
    EXPECT_EQ(at(102, 52), 0u);
    EXPECT_EQ(at(103, 52), 0xFF000023u - 0xFF00FF00u);
}

TEST_F(PixelAtMouse, SourceAlphaScaleAndOrigin) {
    c->drawFlags = 0;  // source alpha
    EXPECT_EQ(at(101, 51), 0u);
    EXPECT_EQ(at(102, 52), 0xFF00FF00u);
    c->scaleX = c->scaleY = 2.0f;
    c->originX = 2;
    c->originY = 2;
    // The cell now covers 96..103 x 46..53, each source pixel twice as large.
    EXPECT_EQ(at(96, 46), 0xFF000000u);
    EXPECT_EQ(at(103, 53), 0xFF000033u);
    EXPECT_EQ(at(104, 53), 0u);
    c->scaleX = -1.0f;  // mirrored: the span is empty
    EXPECT_EQ(at(100, 50), 0u);
}

TEST_F(PixelAtMouse, SourceOutsideTheSurfaceReadsNothing) {
    c->srcX = 2;  // the rectangle runs two pixels past the 4-pixel surface
    EXPECT_EQ(at(101, 50), 0xFF000003u);
    EXPECT_EQ(at(102, 50), 0u);
    c->srcY = -100;
    EXPECT_EQ(at(100, 50), 0u);
    c->srcSurface = 9;
    c->srcY = 0;
    EXPECT_EQ(at(100, 50), 0u);
    EXPECT_EQ(at(-1, 50), 0u);
    runCommands("MChkChr 10, 2\nMChkChr 11, 77");
    EXPECT_EQ(GlobalVars[10], 0);
    EXPECT_EQ(GlobalVars[11], 0);
}

// A sheet of 16 parts of 2 x 2, part p filled with p + 1.
class Parts : public ::testing::Test {
protected:
    void SetUp() override {
        DXGLfreeAll();
        ASSERT_EQ(DXGLcreateSurf(5, 32, 2, 0), 1);
        for (int p = 0; p < 16; p++) {
            const Rectangle r{2 * p, 0, 2 * p + 2, 2};
            DXGLfillRect(5, &r, (uint32_t)(p + 1));
        }
        ASSERT_EQ(DXGLcreateSurf(6, 20, 20, 0), 1);
    }
    // The part number + 1 at each 2 x 2 cell of the destination, row by row.
    std::vector<uint32_t> grid(int cols, int rows) {
        std::vector<uint32_t> v;
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < cols; c++) v.push_back(px(6, 2 * c, 2 * r));
        return v;
    }
};

TEST_F(Parts, FrameSlotsOfEachKind) {
    // One middle slot each way: every part once, a 4 x 4 grid.
    DSPpartsBuilt(6, 0, 0, 5, 0, 0, 2, 2, 0xFFFF, 1, 1);
    EXPECT_EQ(grid(5, 5), (std::vector<uint32_t>{1, 2, 3, 4, 0, 5, 6, 7, 8, 0, 9, 10, 11, 12, 0, 13, 14, 15, 16, 0,
                                                 0, 0, 0, 0, 0}));
    // No middle slots: first, second and last kinds only.
    DXGLfillRect(6, nullptr, 0);
    DSPpartsBuilt(6, 0, 0, 5, 0, 0, 2, 2, 0xFFFF, 0, 0);
    EXPECT_EQ(grid(4, 4), (std::vector<uint32_t>{1, 2, 4, 0, 5, 6, 8, 0, 13, 14, 16, 0, 0, 0, 0, 0}));
    // Fewer slots than kinds: -1 leaves the first two, -2 the first.
    DXGLfillRect(6, nullptr, 0);
    DSPpartsBuilt(6, 0, 0, 5, 0, 0, 2, 2, 0xFFFF, -1, -2);
    EXPECT_EQ(grid(3, 2), (std::vector<uint32_t>{1, 2, 0, 0, 0, 0}));
}

TEST_F(Parts, MiddleSlotsRepeatAndMissingPartsTakeNoRoom) {
    // Only the top row kind, from the first present part on: one row high.
    DSPpartsBuilt(6, 0, 0, 5, 0, 0, 2, 2, 0xF000, 2, 5);
    EXPECT_EQ(grid(6, 2), (std::vector<uint32_t>{1, 2, 3, 3, 4, 0, 0, 0, 0, 0, 0, 0}));
    DXGLfillRect(6, nullptr, 0);
    // Parts 0, 3 (top corners), 12, 15 (bottom corners): the sheet holds them side by side.
    DSPpartsBuilt(6, 2, 2, 5, 0, 0, 2, 2, 0x9009, 3, 3);
    EXPECT_EQ(px(6, 2, 2), 1u);  // first present part
    EXPECT_EQ(px(6, 4, 2), 2u);  // second present part, the right corner
    EXPECT_EQ(px(6, 2, 4), 3u);
    EXPECT_EQ(px(6, 4, 4), 4u);
    EXPECT_EQ(px(6, 6, 2), 0u);
}

TEST_F(Parts, HugeCountsOnlyWalkWhatShows) {
    DSPpartsBuilt(6, -1000000, -1000000, 5, 0, 0, 2, 2, 0xFFFF, 0x7FFFFFFF, 0x7FFFFFFF);
    EXPECT_EQ(px(6, 0, 0), 11u);  // a middle part
    EXPECT_EQ(px(6, 19, 19), 11u);
    DXGLfillRect(6, nullptr, 0);
    DSPpartsBuilt(6, 0, 0, 5, 0, 0, 2, 2, 0xFFFF, -3, 0);
    DSPpartsBuilt(6, 0, 0, 5, 0, 0, 0, 2, 0xFFFF, 0, 0);
    DSPpartsBuilt(6, 0, 0, 9, 0, 0, 2, 2, 0xFFFF, 0, 0);
    EXPECT_EQ(px(6, 0, 0), 0u);
    runCommands("PartsBuilt 6, 0, 0, 5, 0, 0, 2, 2, 0x8000, 0, 0");
    EXPECT_EQ(px(6, 0, 0), 1u);
}

TEST(DisplayCommands, WriteDrawsACellIntoASurfaceAtOnce) {
    DXGLfreeAll();
    CELLfreeAll();
    CELLresetClips();
    ASSERT_EQ(DXGLcreateSurf(4, 2, 2, 0), 1);
    DXGLfillRect(4, nullptr, 0xFF445566);
    ASSERT_EQ(DXGLcreateSurf(7, 10, 10, 0), 1);
    CellRec* c = CELLallocContext(1);
    c->srcSurface = 4;
    c->srcW = c->srcH = 2;
    c->posX = 3;
    c->posY = 4;
    c->shown = 1;
    runCommands("Write 7, 1\nWrite 8, 1\nWrite 7, 1500");
    EXPECT_EQ(px(7, 3, 4) & 0xFFFFFF, 0x445566u);
    EXPECT_EQ(px(7, 4, 5) & 0xFFFFFF, 0x445566u);
    EXPECT_EQ(px(7, 5, 5), 0u);
}

}  // namespace
