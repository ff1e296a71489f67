// The button menus: the decide and cancel table, the keys, the message-window button
// rule, the hide requests and the companion list, run as the interpreter runs Menu.
#include "text/menu.h"

#include <gtest/gtest.h>

#include "base/appstate.h"
#include "input/buttons.h"
#include "app/entry.h"
#include "input/cursor.h"
#include "cmdcall.h"
#include "graphics/cell.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "script/modeflags.h"
#include "script/modeflags.h"
#include "save/skip.h"
#include "script/vars.h"
#include "script/vmstack.h"
#include "text/msgcmd.h"

namespace {

constexpr int32_t kVar = 200;
constexpr uint32_t kWait = VS_REPEAT | VS_YIELD;

class ButtonMenu : public ::testing::Test {
protected:
    void SetUp() override {
        APPresetAll();
        ASSERT_TRUE(HARNopenDisplay());
        CALLcmd("MenuInit", {});
        // Items 0-3: cells 10-13 at (100 i, 100), 50 x 40.
        for (int32_t i = 0; i < 4; i++) {
            CellRec* c = CELLallocContext(10 + i);
            c->posX = 100 * i;
            c->posY = 100;
            c->srcW = 50;
            c->srcH = 40;
            c->shown = 0;
            CALLcmd("SetMenu", {i, 10 + i, 1});
        }
        GlobalVars[kVar] = 77;
    }
    void TearDown() override { APPresetAll(); }
    // One tick of Menu(4, kVar, flags) with the pointer at (x, y) and these masks.
    static uint32_t tick(int32_t x, int32_t y, uint32_t pressed = 0, uint32_t released = 0, int32_t flags = 0,
                         uint32_t fast = 0, int32_t count = 4, const char* cmd = "Menu") {
        InputState.cursorX = x;
        InputState.cursorY = y;
        InputState.cur = InputMasks{pressed, pressed, released, fast, 0};
        return CALLcmd(cmd, {count, kVar, flags});
    }
    static bool lit(int32_t i) { return CELLget(10 + i)->shown != 0; }
};

constexpr int32_t kX[4] = {10, 110, 210, 310};
constexpr int32_t kY = 110;

TEST_F(ButtonMenu, DecideAndCancelTable) {
    // Press over 2, release over 3: nothing.
    EXPECT_EQ(tick(kX[2], kY, kDecideButton), kWait);
    EXPECT_TRUE(lit(2));
    EXPECT_EQ(tick(kX[3], kY, 0, kDecideButton), kWait);
    EXPECT_EQ(GlobalVars[kVar], 77);
    EXPECT_TRUE(lit(3));
    EXPECT_FALSE(lit(2));
    // Press and release over 1: decided, every item unlit, the command ends.
    EXPECT_EQ(tick(kX[1], kY, kDecideButton), kWait);
    EXPECT_EQ(tick(kX[1], kY, 0, kDecideButton), 0u);
    EXPECT_EQ(GlobalVars[kVar], 1);
    for (int32_t i = 0; i < 4; i++) EXPECT_FALSE(lit(i));
    EXPECT_EQ(MenuSet.candidate, -1);
    EXPECT_EQ(MenuSet.b.itemState[1] & (kItemLit | kItemUnlit), kItemUnlit);
}

TEST_F(ButtonMenu, DisabledItemLightsButIsNotDecided) {
    CALLcmd("MenuStsSet", {2, (int32_t)kItemDisabled, 1});
    tick(kX[2], kY, kDecideButton);
    EXPECT_TRUE(lit(2));
    EXPECT_EQ(MenuSet.b.itemState[2] & kItemHovered, kItemHovered);
    EXPECT_EQ(tick(kX[2], kY, 0, kDecideButton), kWait);
    EXPECT_EQ(GlobalVars[kVar], 77);
    // With 0x40 the same release cancels.
    tick(kX[2], kY, kDecideButton, 0, kMenuCancelMiss);
    EXPECT_EQ(tick(kX[2], kY, 0, kDecideButton, kMenuCancelMiss), 0u);
    EXPECT_EQ(GlobalVars[kVar], -1);
    EXPECT_TRUE(lit(2));  // cancelling leaves the highlights as they are
}

TEST_F(ButtonMenu, CancelKeyAndCancelRectangle) {
    // 0x10 with the pointer outside the rectangle: cancelled in the first tick.
    CALLcmd("SetMenuRect", {0, 0, 400, 200});
    EXPECT_EQ(tick(500, 500, 0, 0, kMenuCancelOutside), 0u);
    EXPECT_EQ(GlobalVars[kVar], -1);
    GlobalVars[kVar] = 77;
    EXPECT_EQ(tick(399, 199, 0, 0, kMenuCancelOutside), kWait);
    EXPECT_EQ(tick(400, 100, 0, 0, kMenuCancelOutside), 0u);  // right edge excluded
    // A release of button 5 cancels only with 0x04.
    GlobalVars[kVar] = 77;
    EXPECT_EQ(tick(0, 0, 0, kCancelButton), kWait);
    EXPECT_EQ(GlobalVars[kVar], 77);
    EXPECT_EQ(tick(0, 0, 0, kCancelButton, kMenuCancelKey), 0u);
    EXPECT_EQ(GlobalVars[kVar], -1);
    // Poll mode ends every undecided tick with -2.
    EXPECT_EQ(tick(0, 0, 0, 0, kMenuPoll), 0u);
    EXPECT_EQ(GlobalVars[kVar], -2);
}

TEST_F(ButtonMenu, MessageWindowButtonUnderThePointer) {
    GlobalVars[94] = 1;
    // A click (button 4) neither sets the candidate nor decides.
    tick(kX[1], kY, kDecideButton);
    EXPECT_EQ(MenuSet.candidate, -1);
    EXPECT_EQ(tick(kX[1], kY, 0, kDecideButton), kWait);
    EXPECT_EQ(GlobalVars[kVar], 77);
    // A press that includes button 4 is left out even with button 14 in it.
    tick(kX[1], kY, kDecideButton | 0x4000);
    EXPECT_EQ(MenuSet.candidate, -1);
    // Button 14 alone decides the item under the pointer.
    tick(kX[1], kY, 0x4000);
    EXPECT_EQ(tick(kX[1], kY, 0, 0x4000), 0u);
    EXPECT_EQ(GlobalVars[kVar], 1);
    // SMenu takes every press.
    CALLcmd("SMenuInit", {});
    CALLcmd("SetSMenu", {0, 10, 1});
    tick(kX[0], kY, kDecideButton, 0, 0, 0, 1, "SMenu");
    EXPECT_EQ(tick(kX[0], kY, 0, kDecideButton, 0, 0, 1, "SMenu"), 0u);
    EXPECT_EQ(GlobalVars[kVar], 0);
    EXPECT_EQ(CursorModel.cursorForced, 0);
}

TEST_F(ButtonMenu, KeysStepToTheNextDecidableItem) {
    const int before = HLpointer().warps;
    // "next" with nothing hovered lands on item 0: (posX + d, posY + d), d = min(50, 40) / 4.
    tick(600, 0, 0, 0, 0, 0x8);
    EXPECT_EQ(HLpointer().warps, before + 1);
    EXPECT_EQ(HLpointer().warpX, 10);
    EXPECT_EQ(HLpointer().warpY, 110);
    // Undefined or disabled items are skipped; "previous" from item 0 wraps to 3.
    CALLcmd("MenuStsSet", {3, (int32_t)(kItemDefined | kItemDisabled), 0});
    CALLcmd("MenuStsSet", {0, 0, 0});
    tick(600, 0, 0, 0, 0, 0x8);
    EXPECT_EQ(HLpointer().warpX, 110);
    tick(kX[1], kY, 0, 0, 0, 0x4);  // previous from item 1: 0 undefined, 3 disabled, then 2
    EXPECT_EQ(HLpointer().warpX, 210);
    // A step that comes back to the start finds nothing; counts of 0 and above 32 are safe.
    CALLcmd("MenuStsSet", {2, 0, 0});
    const int warps = HLpointer().warps;
    tick(kX[1], kY, 0, 0, 0, 0xC);
    EXPECT_EQ(HLpointer().warps, warps);
    EXPECT_EQ(tick(0, 0, 0, 0, 0, 0xC, 0), kWait);
    EXPECT_EQ(tick(0, 0, 0, 0, 0, 0xC, 1000), kWait);
    EXPECT_EQ(tick(0, 0, 0, 0, 0, 0xC, -5), kWait);
}

TEST_F(ButtonMenu, HideRequestUnlightsAndHolds) {
    CALLcmd("MenuCSet", {20});
    CellRec* comp = CELLallocContext(20);
    comp->shown = 1;
    tick(kX[1], kY);
    ASSERT_TRUE(lit(1));
    MsgHide.hideRequest = 1;
    EXPECT_EQ(tick(kX[1], kY, kDecideButton), kWait);
    EXPECT_FALSE(lit(1));
    EXPECT_EQ(comp->shown, 0);
    EXPECT_EQ(HiddenState, 1u);
    EXPECT_EQ(MsgHide.hideRequest, 0);
    // While hidden nothing is hit or decided.
    EXPECT_EQ(tick(kX[1], kY, 0, kDecideButton), kWait);
    EXPECT_EQ(GlobalVars[kVar], 77);
    EXPECT_FALSE(lit(1));
    MsgHide.showRequest = 1;
    tick(kX[1], kY);
    EXPECT_EQ(HiddenState, 0u);
    EXPECT_EQ(comp->shown, 1);
    EXPECT_TRUE(lit(1));
}

TEST_F(ButtonMenu, CompanionListAndStateWords) {
    for (int32_t c : {30, 31, 30}) CALLcmd("MenuCSet", {c});
    EXPECT_EQ(MenuSet.b.companionCount, 2);
    CALLcmd("MenuCReset", {30});
    EXPECT_EQ(MenuSet.b.companionCount, 1);
    EXPECT_EQ(MenuSet.b.companion[0], 31);
    CALLcmd("MenuCReset", {});
    EXPECT_EQ(MenuSet.b.companionCount, 1);
    CALLcmd("MenuCReset", {-1});
    EXPECT_EQ(MenuSet.b.companionCount, 0);
    for (int32_t c = 0; c < 20; c++) CALLcmd("MenuCSet", {c});
    EXPECT_EQ(MenuSet.b.companionCount, 16);
    // States: OR, AND NOT, replace; items outside 0-31 are left alone.
    CALLcmd("MenuStsSet", {5, 0x0F, 0});
    CALLcmd("MenuStsSet", {5, 0x30, 1});
    CALLcmd("MenuStsSet", {5, 0x03, 2});
    CALLcmd("MenuStsGet", {5, kVar});
    EXPECT_EQ(GlobalVars[kVar], 0x3C);
    GlobalVars[kVar] = 77;
    CALLcmd("MenuStsGet", {32, kVar});
    CALLcmd("MenuStsSet", {-1, 1, 0});
    CALLcmd("SetMenu", {40, 1, 1});
    EXPECT_EQ(GlobalVars[kVar], 77);
    // SetMenu sets bit 31 and keeps the other bits.
    EXPECT_EQ(MenuSet.b.itemState[1], kItemDefined);
    CALLcmd("MenuStsSet", {1, 0x100, 1});
    CALLcmd("SetMenu", {1, 11, 1});
    EXPECT_EQ(MenuSet.b.itemState[1], kItemDefined | 0x100);
}

TEST_F(ButtonMenu, ReplayingContextReturnsAtOnce) {
    VmModeFlags |= 0x800;
    ReplayContext = VmRunningContext;
    tick(kX[1], kY, kDecideButton, kDecideButton);
    EXPECT_EQ(tick(kX[1], kY, 0, kDecideButton, kMenuPoll), 0u);
    EXPECT_EQ(GlobalVars[kVar], 77);
    EXPECT_FALSE(lit(1));
    // SMenu forces the cursor visible even so.
    CursorModel.cursorForced = 0;
    tick(0, 0, 0, 0, 0, 0, 4, "SMenu");
    EXPECT_EQ(CursorModel.cursorForced, 1);
    VmModeFlags &= ~0x800u;
    ReplayContext = -1;
}

}  // namespace
