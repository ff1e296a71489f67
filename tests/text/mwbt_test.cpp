// The message-window buttons: the hit map, the frames of each state with hover, the
// masks that keep a hover, variable 94 that the button menus read.
#include "text/mwbt.h"

#include <gtest/gtest.h>

#include "input/buttons.h"
#include "app/entry.h"
#include "cmdcall.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "script/vars.h"

namespace {

class MsgButtons : public ::testing::Test {
protected:
    void SetUp() override {
        APPresetAll();
        // Surface 4: 40 frames, frame i has source x = i.
        ASSERT_EQ(DXGLcreateSurf(4, 64, 64, 0), 1);
        CellFrame frames[41] = {};
        for (int32_t i = 0; i < 40; i++) frames[i] = CellFrame{i, 0, 1, 1 + i, 0, 0};
        ASSERT_EQ(DXGLsetCellTable(4, frames, 1), 1);
        // Hit map on surface 5 shown by cell 50 at (0, 0): blue 4 (button 0) in columns
        // 0-9, 8 (button 1) in 10-19, 3 (no button) in 20-29.
        ASSERT_EQ(DXGLcreateSurf(5, 30, 10, 0), 1);
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 30; x++) *DXGLpixel(DXGLsurf(5), x, y) = 0xFF000000u | (x < 10 ? 4 : x < 20 ? 8 : 3);
        CellRec* r = CELLallocContext(50);
        r->srcSurface = 5;
        r->srcW = 30;
        r->srcH = 10;
        // Buttons 0 and 1: cells 60 and 61, frames from 0 and 8.
        for (int32_t b = 0; b < 2; b++) {
            CellRec* c = CELLallocContext(60 + b);
            c->srcSurface = 4;
            c->shown = 1;
            CALLcmd("MWBTSet", {b, 60 + b, 8 * b, 50});
        }
    }
    void TearDown() override { APPresetAll(); }
    static int32_t frameOf(int32_t cell) { return CELLget(cell)->srcX; }
    static void update(int32_t x, int32_t n = 2, int32_t m0 = -1, int32_t m1 = -1, int32_t m2 = -1, int32_t m3 = -1) {
        InputState.cursorX = x;  // the hit map is read at the tick's pointer
        InputState.cursorY = 5;
        CALLcmd("MWBTUpdate", {n, m0, m1, m2, m3, 0});
    }
};

TEST_F(MsgButtons, HitMapStatesAndHover) {
    // No enabled button: nothing hovered, frame base + 2 x state.
    update(5);
    EXPECT_EQ(GlobalVars[94], 0);
    EXPECT_EQ(frameOf(60), 0);
    EXPECT_EQ(frameOf(61), 8);
    // Both enabled: the pointer over button 1's part of the shared map.
    GlobalVars[90] = 3;
    update(15);
    EXPECT_EQ(GlobalVars[94], 2);
    EXPECT_EQ(frameOf(60), 2);
    EXPECT_EQ(frameOf(61), 8 + 3);
    update(5);
    EXPECT_EQ(GlobalVars[94], 1);
    EXPECT_EQ(GlobalVars[95], 2);
    EXPECT_EQ(frameOf(60), 3);
    EXPECT_EQ(frameOf(61), 10);
    // Blue 0 to 3 names no button.
    update(25);
    EXPECT_EQ(GlobalVars[94], 0);
    // States 2 and 3 from 97 and 98 (98 wins); 96 disables.
    GlobalVars[97] = 1;
    GlobalVars[98] = 2;
    update(25);
    EXPECT_EQ(frameOf(60), 4);
    EXPECT_EQ(frameOf(61), 8 + 6);
    update(15);
    EXPECT_EQ(frameOf(61), 8 + 7);
    GlobalVars[96] = 2;
    update(15);
    EXPECT_EQ(GlobalVars[94], 0);
    EXPECT_EQ(frameOf(61), 8 + 6);  // state 3 from 98, not hovered once disabled
}

TEST_F(MsgButtons, StateMasksAndCounts) {
    GlobalVars[90] = 3;
    // Button 0 in state 1: its hover counts only when mask1 has bit 0.
    update(5, 2, -1, 0, -1, -1);
    EXPECT_EQ(GlobalVars[94], 0);
    EXPECT_EQ(frameOf(60), 2);
    update(5, 2, 0, 1, 0, 0);
    EXPECT_EQ(GlobalVars[94], 1);
    // n = 0 clears 94 and changes no cell; counts past 32 and bad numbers are safe.
    update(15, 0);
    EXPECT_EQ(GlobalVars[94], 0);
    EXPECT_EQ(frameOf(61), 8 + 2);
    update(15, 1000);
    EXPECT_EQ(GlobalVars[94], 2);
    CALLcmd("MWBTSet", {32, 1, 1, 1});
    CALLcmd("MWBTSet", {-1, 1, 1, 1});
    EXPECT_EQ(MwbtTable[31].cell, 0);
}

TEST_F(MsgButtons, FrameBaseAtTheTopOfTheRange) {
    // A hovered enabled button steps its base by 3: past INT32_MAX it wraps to a frame
    // that does not exist, and the cell keeps the frame it shows.
    GlobalVars[90] = 1;
    update(5);
    ASSERT_EQ(frameOf(60), 3);
    CALLcmd("MWBTSet", {0, 60, INT32_MAX, 50});
    update(5);
    EXPECT_EQ(GlobalVars[94], 1);
    EXPECT_EQ(frameOf(60), 3);
}

}  // namespace
